// The device URI of a CUPS queue that prints through a port: harbrane:/PORTNAME[?registry=FILE].
#pragma once

#include <optional>
#include <string>

inline constexpr char kDeviceUriScheme[] = "harbrane";

struct DeviceUri {
  std::string port;                     // the port's name, decoded
  std::optional<std::string> registry;  // the registry file, when the URI names one
};

// Reads a device URI: the port name and the option values percent-decoded. False with *error
// for another scheme, a malformed escape, text that is not UTF-8, an unknown or repeated
// option, a registry that is not an absolute path, or a port name that could not be stored (empty,
// too long, a backslash or a control character: a name that would reach another registry key).
bool ParseDeviceUri(const std::string& uri, DeviceUri* parsed, std::string* error);
// The device URI of a port: its name percent-encoded (everything but letters, digits and
// "-._~").
std::string MakeDeviceUri(const std::string& port);
