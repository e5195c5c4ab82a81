// Job data for tests, and files read whole.
#include "testing/test_data.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

// Makes job data whose content is predictable, so a test can compare what arrived with what it
// sent. The same size and seed give the same bytes, taken from the low eight bits of each xorshift
// state. The PostScript and PDF builders take size as a target: a small one still yields a
// complete document, which is then longer than asked.
std::string PatternedBytes(size_t size, unsigned seed) {
  std::string data(size, '\0');
  uint32_t state = 2463534242u ^ seed;
  for (char& c : data) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = char(state);
  }
  return data;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A PostScript document of about size bytes: one page of text lines, then comment lines.
std::string PostScriptDocument(size_t size) {
  std::string document =
      "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
      "/Helvetica findfont 10 scalefont setfont\n";
  for (int line = 0; line < 60; ++line) {
    // Baselines run from y = 760 down to 760 - 11 * 59 = 111, so all 60 lines stay on the page.
    document += "72 " + std::to_string(760 - 11 * line) + " moveto (Harbrane test line " +
                std::to_string(line) + ") show\n";
  }
  document += "showpage\n";
  const std::string trailer = "%%EOF\n";
  // The trailer is counted in the test, so the result reaches size and exceeds it by less than one
  // padding line.
  for (unsigned line = 0; document.size() + trailer.size() < size; ++line) {
    document += "% padding " + std::to_string(line) + " " + std::string(60, 'x') + "\n";
  }
  return document + trailer;
}

// A PDF document of about size bytes: one page whose content stream draws text lines.
std::string PdfDocument(size_t size) {
  std::string content = "BT /F1 10 Tf 72 760 Td\n";
  while (content.size() + 32 < size) content += "(Harbrane test line) Tj 0 -11 Td\n";
  content += "ET\n";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string document = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, because the xref table must give the byte
    // where "N 0 obj" starts.
    offsets.push_back(document.size());
    document += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = document.size();
  // Entry 0 is the head of the free list, so five objects make a table of six.
  document += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[24];
    // An xref entry must be exactly 20 bytes, which the space before the newline completes.
    std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", offset);
    document += entry;
  }
  return document + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}
