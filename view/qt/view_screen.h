// The screen of the Qt view that stands for the model's screen.
#pragma once

#include <QRect>

// The work area of the primary screen, in Qt's logical pixels: the model's screen
// coordinates (0, 0) are its top left. GUI thread.
QRect ModelScreenArea();
// Tells the model the size of that work area now and whenever it changes. GUI thread, once
// the application exists.
void ReportScreenToModel();
