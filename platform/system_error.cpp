// System error numbers from errno, and their meaning in words, kept at one place.
#include "platform/system_error.h"

#include <cerrno>

#include "platform/file.h"

DWORD SystemErrorFromErrno(int error, DWORD fallback) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return fallback;
  }
}

std::string DescribeSystemError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return "a file is missing";
    case ERROR_PATH_NOT_FOUND:
      return "a folder is missing and cannot be made";
    case ERROR_ACCESS_DENIED:
      return "access is denied (a file or folder that is another user's, not what it should "
             "be, or a link)";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "out of memory";
    case ERROR_SHARING_VIOLATION:
      return "the file is in use by another job";
    case ERROR_BUSY:
      return "the registry is busy";
    case ERROR_CANTOPEN:
    case ERROR_CANTREAD:
    case ERROR_CANTWRITE:
      return "the registry cannot be used";
    case ERROR_INVALID_PRINTER_NAME:
      return "unknown printer";
    default:
      return "system error " + std::to_string(error);
  }
}
