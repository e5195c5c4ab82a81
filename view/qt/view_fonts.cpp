// Model fonts as Qt fonts, and the text-metrics provider that measures with QFontMetrics.
#include "view/qt/view_fonts.h"

#include <QFontMetrics>
#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// Faces that hold Japanese, tried after the model's own face for SHIFTJIS fonts.
const char* const kJapaneseFaces[] = {"Noto Sans CJK JP", "IPAGothic", "IPAPGothic", "VL Gothic",
                                      "TakaoGothic"};

// Both sides use the same scale, where 400 is normal and 700 bold. Zero means no preference and
// becomes Normal; larger values are held to Qt's upper bound, so 1500 gives 1000.
QFont::Weight WeightFromModel(LONG weight) {
  if (weight <= 0) return QFont::Normal;
  return QFont::Weight(std::clamp<int>(weight, 1, 1000));
}

class QtTextMetrics : public UiTextMetricsProvider {
 public:
  SIZE MeasureText(const LOGFONTW& font, std::u16string_view text) override {
    // Declared first so that it is destroyed last: the Qt objects below are gone before the
    // measurement is counted out.
    Usage usage(this);
    if (!usage.allowed) return MeasureTextDefault(font, text);
    QFontMetrics metrics(FontFromLogFont(font));
    QString string = QString::fromUtf16(text.data(), qsizetype(text.size()));
    return SIZE{LONG(metrics.horizontalAdvance(string)), LONG(metrics.height())};
  }

  TEXTMETRICW MeasureFont(const LOGFONTW& font) override {
    Usage usage(this);
    TEXTMETRICW result{};
    LONG height = font.lfHeight == 0 ? 12 : std::labs(font.lfHeight);
    if (!usage.allowed) {
      result.tmHeight = result.tmAscent = height;
      // Without Qt the width is estimated as three fifths of the height, rounded to nearest: 12
      // gives 38 / 5 = 7, 16 gives 50 / 5 = 10. Descent and leading stay zero.
      result.tmAveCharWidth = result.tmMaxCharWidth = (height * 3 + 2) / 5;
    } else {
      QFont qtFont = FontFromLogFont(font);
      QFontMetrics metrics(qtFont);
      result.tmHeight = metrics.height();
      result.tmAscent = metrics.ascent();
      result.tmDescent = metrics.descent();
      // What the line height has beyond the em size: a height of 18 at 14 pixels gives 4.
      // pixelSize is valid here because FontFromLogFont sets the size in pixels.
      result.tmInternalLeading = std::max(0, metrics.height() - qtFont.pixelSize());
      result.tmExternalLeading = std::max(0, metrics.leading());
      result.tmAveCharWidth = metrics.averageCharWidth();
      result.tmMaxCharWidth = metrics.maxWidth();
    }
    result.tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
    result.tmDigitizedAspectX = result.tmDigitizedAspectY = 96;
    result.tmFirstChar = u' ';
    result.tmLastChar = 0xFFFC;
    result.tmDefaultChar = u'?';
    result.tmBreakChar = u' ';
    result.tmItalic = font.lfItalic;
    result.tmUnderlined = font.lfUnderline;
    result.tmStruckOut = font.lfStrikeOut;
    result.tmPitchAndFamily = font.lfPitchAndFamily;
    result.tmCharSet = font.lfCharSet;
    return result;
  }

  // Clears the flag left by Close, so the provider can be installed again.
  void Open() { closing_ = false; }
  // After this no measurement uses Qt any more; waits for those still running.
  void Close() {
    closing_ = true;
    while (running_.load() != 0) std::this_thread::yield();
  }

 private:
  // Counts a measurement in while it runs; `allowed` is false once the view is going away.
  struct Usage {
    explicit Usage(QtTextMetrics* owner) : owner(owner) {
      // Count first, then read the flag; Close sets the flag first, then reads the count.
      // Whichever way the threads interleave, either the measurement sees the flag or Close sees
      // the count. Swapping either pair would let a measurement slip through.
      owner->running_.fetch_add(1);
      allowed = !owner->closing_.load();
    }
    ~Usage() { owner->running_.fetch_sub(1); }
    QtTextMetrics* owner;
    bool allowed = false;
  };
  std::atomic<int> running_{0};
  std::atomic<bool> closing_{false};
};

QtTextMetrics gMetrics;
// There is a single slot for the earlier provider, so Install and Uninstall must come in pairs.
UiTextMetricsProvider* gpPreviousMetrics = nullptr;

}  // namespace

QFont FontFromLogFont(const LOGFONTW& font) {
  // A face name may fill the whole array without a terminating zero, so the scan is bounded by its
  // size.
  size_t length = 0;
  while (length < size_t(LF_FACESIZE) && font.lfFaceName[length]) ++length;
  QStringList families;
  if (length) families << QString::fromUtf16(font.lfFaceName, qsizetype(length));
  if (font.lfCharSet == SHIFTJIS_CHARSET) {
    for (const char* face : kJapaneseFaces) families << QString::fromLatin1(face);
  }
  if (families.isEmpty()) families << QStringLiteral("DejaVu Sans");
  QFont result;
  result.setFamilies(families);
  result.setWeight(WeightFromModel(font.lfWeight));
  result.setItalic(font.lfItalic != 0);
  result.setUnderline(font.lfUnderline != 0);
  result.setStrikeOut(font.lfStrikeOut != 0);
  int height = font.lfHeight == 0 ? 12 : std::abs(int(font.lfHeight));
  result.setPixelSize(std::max(1, height));
  if (font.lfHeight > 0) {
    // A cell height: the em size is what is left after the font's internal leading.
    int cell = QFontMetrics(result).height();
    // Scales the em size by wanted over measured height: for a cell of 20 that measures 27, 20 *
    // 20 / 27 gives 14 pixels. The lower bound of 1 is there because Qt rejects a pixel size of 0.
    if (cell > height) result.setPixelSize(std::max(1, height * height / cell));
  }
  return result;
}

QString QStringFromModel(const std::u16string& text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

std::u16string ModelFromQString(const QString& text) {
  return text.toStdU16String();
}

void InstallQtTextMetrics() {
  gMetrics.Open();
  gpPreviousMetrics = SetUiTextMetricsProvider(&gMetrics);
}

void UninstallQtTextMetrics() {
  // The order matters: new measurements go to the previous provider first, then Close waits for
  // those still running. Calling this from inside a measurement would wait forever.
  SetUiTextMetricsProvider(gpPreviousMetrics);
  gpPreviousMetrics = nullptr;
  gMetrics.Close();
}
