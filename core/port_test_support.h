// Test support: a fresh registry and an empty port list for each test of the monitor.
#pragma once

#include <string>
#include <vector>

#include "core/port_list.h"
#include "testing/temp_dir.h"

class PortListTest : public RegistryTest {
 protected:
  PortListTest() {
    SplSemLock lock;
    ClearPortList();
  }
  ~PortListTest() override {
    SplSemLock lock;
    ClearPortList();
  }

  // The names of the list, in list order.
  static std::vector<std::u16string> ListNames() {
    std::vector<std::u16string> names;
    SplSemLock lock;
    for (IniPort* port = pIniFirstPort; port; port = port->next) names.push_back(port->name);
    return names;
  }
};
