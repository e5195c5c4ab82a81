// Job data for tests, and files read whole.
#pragma once

#include <cstddef>
#include <string>

// Bytes that differ from block to block (xorshift from the seed), so that a block sent twice
// or out of place shows.
std::string PatternedBytes(size_t size, unsigned seed);
// The whole content of a file ("" when it can't be read).
std::string ReadWholeFile(const std::string& path);
// A PostScript document of about size bytes: one page of text lines, then comment lines.
std::string PostScriptDocument(size_t size);
// A PDF document of about size bytes: one page whose content stream draws text lines.
std::string PdfDocument(size_t size);
