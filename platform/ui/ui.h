// The windowing model: windows, dialogs, controls, messages, drawing, views and the test robot.
#pragma once

#include "platform/ui/dialog_template.h"
#include "platform/ui/styles.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_robot.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/ui_view.h"
#include "platform/ui/ui_window.h"
