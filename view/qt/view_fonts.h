// Fonts of the Qt view: model fonts (LOGFONTW) as Qt fonts, and real text metrics for the model.
#pragma once

#include <QFont>
#include <QString>
#include <string>

#include "platform/ui/ui_gdi.h"

// The Qt font of a model font: face (Japanese-capable faces follow for SHIFTJIS), pixel
// height (negative: character height; positive: cell height; 0: 12), weight, italic,
// underline, strike-out. Safe from any thread while the application exists.
QFont FontFromLogFont(const LOGFONTW& font);

QString QStringFromModel(const std::u16string& text);
std::u16string ModelFromQString(const QString& text);

// Installs a text-metrics provider that measures with QFontMetrics; Uninstall puts the
// previous one back and waits until no measurement of this provider is running.
void InstallQtTextMetrics();
void UninstallQtTextMetrics();
