/*
 * Turns the main window's settings-file values into typed values and back. Geometry is saved per
 * operator account as four numbers, and a saved size as large as the screen opens maximised.
 * WallpaperRotation cycles a 1-based wallpaper number. At close, writeCloseSettings stores the
 * geometry, resets both change counters to "0" and records the wallpaper on show.
 */
#include "app/shell_rules.h"

#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/text_forms.h"

#include <cmath>

namespace cxycg {

SavedGeometry readSavedGeometry(const SettingsFile &settings, const QString &account)
{
    const auto number = [&](const SettingKey &key) {
        // Each value is read as text and converted by numberFromText, then placed in the order
        // height, width, left, top.
        return numberFromText(settings::read(settings, key));
    };
    return {number(settings::windowHeight(account)), number(settings::windowWidth(account)),
            number(settings::windowLeft(account)), number(settings::windowTop(account))};
}

bool writeSavedGeometry(SettingsFile &settings, const QString &account, const QRect &geometry)
{
    // The writes stop at the first one that fails, so the later keys keep their old values.
    return settings::write(settings, settings::windowHeight(account),
                           QString::number(geometry.height())) &&
           settings::write(settings, settings::windowWidth(account),
                           QString::number(geometry.width())) &&
           settings::write(settings, settings::windowLeft(account),
                           QString::number(geometry.x())) &&
           settings::write(settings, settings::windowTop(account), QString::number(geometry.y()));
}

bool opensMaximised(const SavedGeometry &saved, const QSize &screen)
{
    constexpr double tolerance = 1e-7;
    // With a 1080-high screen, a saved height of 1080 gives 0 > -1e-7 and opens maximised, while
    // 1079 gives -1 and does not.
    return saved.height - screen.height() > -tolerance || saved.width - screen.width() > -tolerance;
}

int WallpaperRotation::advance()
{
    // An out-of-range number restarts the cycle: with count 3 and next 4, advance returns 1 and
    // next becomes 2.
    if (m_next < 1 || m_next > m_count)
        m_next = 1;
    return m_next++;
}

PrintTexts readPrintTexts(const SettingsFile &settings)
{
    PrintTexts texts;
    texts.invoiceHeader = settings::read(settings, settings::invoiceHeader());
    texts.statementHeader = settings::read(settings, settings::statementHeader());
    // Keywords 1 to 3 of the settings file fill indexes 0 to 2.
    for (int i = 0; i < 3; ++i)
        texts.debtKeywords[i] = settings::read(settings, settings::debtKeyword(i + 1)).trimmed();
    texts.taxRate = numberFromText(settings::read(settings, settings::taxRate()));
    texts.taxFactor = numberFromText(settings::read(settings, settings::taxFactor()));
    texts.taxRateText = settings::read(settings, settings::taxRateText());
    return texts;
}

bool writeCloseSettings(SettingsFile &settings, const QString &account, const QRect &geometry,
                        int wallpaperOnShow)
{
    // With no account, geometry is skipped and counts as written.
    bool written = account.isEmpty() || writeSavedGeometry(settings, account, geometry);
    // Each write stands on the left of &&, so it runs even after an earlier failure; the result is
    // false if any write failed.
    written = settings::write(settings, settings::changeCounter(), QStringLiteral("0")) && written;
    written =
        settings::write(settings, settings::changeCounterSeen(), QStringLiteral("0")) && written;
    return settings::write(settings, settings::wallpaper(), QString::number(wallpaperOnShow)) &&
           written;
}

} // namespace cxycg
