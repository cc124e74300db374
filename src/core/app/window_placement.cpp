#include "app/window_placement.h"

#include "app/app_error.h"
#include "app/ini_file.h"

#include <QStringList>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

bool readInteger(const TIniFile& ini, const QString& section, const QString& key, int& value)
{
    return TIniFile::ParseInteger(ini.ReadString(section, key, QString()), value);
}

// Booleans as the placement store has always read them: the words as well as numbers.
bool readFlag(const TIniFile& ini, const QString& section, const QString& key)
{
    const QString text = ini.ReadString(section, key, QString()).trimmed().toUpper();
    if (text == QLatin1String("TRUE") || text == QLatin1String("YES") || text == QLatin1String("Y")) {
        return true;
    }
    int value = 0;
    return TIniFile::ParseInteger(text, value) && value != 0;
}

} // namespace

TWindowPlacement
TWindowPlacement::Load(const QString& layoutFile, const QString& section, const QStringList& extraNames)
{
    TWindowPlacement p;
    try {
        const TIniFile ini(layoutFile);
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        if (readInteger(ini, section, kLeft, left) && readInteger(ini, section, kTop, top)
            && readInteger(ini, section, kWidth, width) && readInteger(ini, section, kHeight, height) && width > 0
            && height > 0) {
            p.geometry = QRect(left, top, width, height);
        }
        p.maximized = readFlag(ini, section, kMaximized);
        for (const QString& name : extraNames) {
            int value = 0;
            if (readInteger(ini, section, name, value)) {
                p.extras.insert(name, value);
            }
        }
    } catch (const std::exception&) {
        return {}; // an unreadable layout file is as good as none
    }
    return p;
}

bool TWindowPlacement::Save(const QString& layoutFile, const QString& section) const
{
    try {
        TIniFile ini(layoutFile);
        ini.EraseSection(section);
        if (geometry.isValid()) {
            ini.WriteInteger(section, kLeft, geometry.left());
            ini.WriteInteger(section, kTop, geometry.top());
            ini.WriteInteger(section, kWidth, geometry.width());
            ini.WriteInteger(section, kHeight, geometry.height());
        }
        ini.WriteBool(section, kMaximized, maximized);
        for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
            ini.WriteInteger(section, it.key(), it.value());
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
