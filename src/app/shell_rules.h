#pragma once

#include "data/session.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace cxycg {

class SettingsFile;

// The main window's size and place as saved for one operator.
struct SavedGeometry {
    double height = 678;
    double width = 1006;
    double left = 511;
    double top = 194;
};

SavedGeometry readSavedGeometry(const SettingsFile &settings, const QString &account);
bool writeSavedGeometry(SettingsFile &settings, const QString &account, const QRect &geometry);

// A saved size that reaches the screen's height or width (within 1e-7) opens maximised.
bool opensMaximised(const SavedGeometry &saved, const QSize &screen);

// Which of the wallpapers to show next. The number is 1-based; one below 1 counts as 1 and one
// past the last starts over at 1.
class WallpaperRotation {
public:
    explicit WallpaperRotation(int count, int next = 1) : m_count(count), m_next(next) {}

    // The number to show now; the rotation then moves on by one.
    int advance();
    // The number of the wallpaper on show, saved at close so the next start shows it again.
    int onShow() const { return m_next - 1; }

private:
    int m_count;
    int m_next;
};

// The print texts as the settings file holds them: the debt keywords trimmed, the rates read as
// numbers (a text without a leading number reads as 0).
PrintTexts readPrintTexts(const SettingsFile &settings);

// The settings the main window writes when it closes: the operator's geometry, the change
// counters back to "0", and the wallpaper on show.
bool writeCloseSettings(SettingsFile &settings, const QString &account, const QRect &geometry,
                        int wallpaperOnShow);

} // namespace cxycg
