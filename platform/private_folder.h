// Folders that only this user may use: created with mode 0700, refused when they are a
// symbolic link, not a folder or someone else's; a mode open to others is closed.
#pragma once

#include <string>

// Creates the folder when missing and opens it. Returns its descriptor (close-on-exec), or
// -1 with the last-error set.
int OpenPrivateFolder(const std::string& path);

// $TMPDIR (ignored in secure-execution mode), else /tmp, without a trailing slash ("" for
// the root).
std::string TemporaryBase();
