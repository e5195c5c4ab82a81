// The IPP port kind's settings: record creation and its registry values.
#include <string_view>

#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"

BOOL IppCreatePortEntry(IniPort* port, const void* settings) {
  const auto* source = static_cast<const IppPort*>(settings);
  if (!port || !source) return FALSE;
  SplSemLock lock;
  auto* ipp = static_cast<IppPort*>(AllocSplMem(sizeof(IppPort)));
  if (!ipp) return FALSE;
  CopyWideField(ipp->url, source->url);
  CopyWideField(ipp->proxyName, source->proxyName);
  CopyWideField(ipp->language, source->language);
  CopyWideField(ipp->certificateSha256, source->certificateSha256);
  ipp->useProxy = source->useProxy;
  ipp->chunked = source->chunked;
  ipp->serverPort = source->serverPort;
  ipp->proxyPort = source->proxyPort;
  // User name, password, job sheets and Base64 start empty: they are set per port later.
  ipp->maxChunk = kIppDefaultMaxChunk;
  ipp->requestCounter = 1;
  ipp->statusSocket = INVALID_SOCKET;
  // The record owns its settings; a record given new settings releases the old block.
  FreeSplMem(port->settings);
  port->settings = ipp;
  port->timeout = kIppDefaultTimeout;
  return TRUE;
}

BOOL IppCreateRegPortEntry(const char16_t* name) {
  static const IppPort kDefaults{};
  SplSemLock lock;
  return CreatePortEntry(&kDefaults, name, kProtocolIpp) != nullptr;
}

BOOL IppCreateRegPort(HKEY key, const void* settings) {
  const auto* ipp = static_cast<const IppPort*>(settings);
  // A new port has no user name or password yet: the empty stored password is its count.
  static constexpr BYTE kEmptyPassword[2] = {0, 0};
  // Only a port whose printer's own certificate was accepted has the value.
  if (ipp->certificateSha256[0] &&
      !RegSetString(key, kIppCertificateValue, ipp->certificateSha256)) {
    return FALSE;
  }
  return RegSetDWORD(key, u"Timeout", kIppDefaultTimeout) && RegSetString(key, u"URL", ipp->url) &&
         RegSetDWORD(key, u"UseProxy", ipp->useProxy) &&
         RegSetString(key, u"ProxyName", ipp->proxyName) &&
         RegSetDWORD(key, u"ProxyNum", ipp->proxyPort) &&
         RegSetDWORD(key, u"Chunked", ipp->chunked) &&
         RegSetDWORD(key, u"MaxChunk", kIppDefaultMaxChunk) &&
         RegSetString(key, u"Language", ipp->language) && RegSetDWORD(key, u"Base64", 0) &&
         RegSetString(key, u"UserName", u"") &&
         SetRegValue(key, u"PassWord", REG_BINARY, kEmptyPassword, sizeof(kEmptyPassword)) ==
             ERROR_SUCCESS &&
         RegSetDWORD(key, u"JobSheets", 0);
}

BOOL IppGetRegPort(IniPort* port, HKEY key) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  if (!ipp) return FALSE;
  RegGetString(key, u"URL", ipp->url, sizeof(ipp->url));
  // A URL that is not understood still loads the port; it fails when a job is sent.
  IppUrlToServerInfo(ipp);
  RegGetString(key, u"Language", ipp->language, sizeof(ipp->language));
  RegGetDWORD(key, u"Chunked", &ipp->chunked);
  RegGetDWORD(key, u"MaxChunk", &ipp->maxChunk);
  RegGetDWORD(key, u"Base64", &ipp->base64);
  RegGetString(key, u"UserName", ipp->userName, sizeof(ipp->userName));
  BYTE stored[kIppMaxStoredPassword];
  DWORD size = sizeof(stored);
  DWORD type = REG_NONE;
  if (QueryRegValue(key, u"PassWord", &type, stored, &size) == ERROR_SUCCESS &&
      type == REG_BINARY && size >= 2) {
    DecordPassWord(ipp->password, std::size(ipp->password), stored, size);
  }
  RegGetString(key, u"ProxyName", ipp->proxyName, sizeof(ipp->proxyName));
  RegGetDWORD(key, u"UseProxy", &ipp->useProxy);
  RegGetDWORD(key, u"ProxyNum", &ipp->proxyPort);
  RegGetDWORD(key, u"JobSheets", &ipp->jobSheets);
  RegGetString(key, kIppCertificateValue, ipp->certificateSha256, sizeof(ipp->certificateSha256));
  return TRUE;
}
