// The job's spool file: the temporary folder, the file's name and opening it for a job.
#include <cstdio>
#include <string>

#include "core/job_pipeline.h"
#include "platform/file.h"
#include "platform/spool_folder.h"
#include "platform/text.h"

BOOL GetSpoolDir(char16_t* buffer, DWORD length) {
  DWORD result = GetTempPathW(length, buffer);
  if (result == 0 || result >= length) return FALSE;
  // The folder is joined with "\" by the callers: drop a trailing separator.
  while (result > 0 && (buffer[result - 1] == u'\\' || buffer[result - 1] == u'/')) {
    buffer[--result] = 0;
  }
  return TRUE;
}

BOOL GetSpoolFileName(char16_t* buffer, DWORD length, const char16_t* folder, DWORD jobId) {
  char number[8];
  std::snprintf(number, sizeof(number), "%03u", unsigned(jobId % 1000));
  std::u16string name = std::u16string(folder) + u"\\~ZUL" + WideFromUtf8(number) + u".PRN";
  if (name.size() >= length) return FALSE;
  CopyWide(buffer, length, name);
  return TRUE;
}

HANDLE OpenJobSpoolFile(DWORD jobId, bool keep, char16_t* path, DWORD pathLength) {
  char16_t folder[kSpoolPathLength];
  if (!GetSpoolDir(folder, kSpoolPathLength) ||
      !GetSpoolFileName(path, pathLength, folder, jobId)) {
    return INVALID_HANDLE_VALUE;
  }
  return CreateSpoolFile(path, keep);
}
