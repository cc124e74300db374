#pragma once

#include <QString>

class TIniBatch;
class TIniFile;

// A key of the settings file together with the default that every reader of
// it uses. The key tables of the sections (settings_keys.h, confirm_keys.h,
// the format keys of the option pages) are made of these, so a key's name and
// default are written down once.

struct TextKey
{
    const char* name;
    const char* defaultValue;

    QString Name() const { return QString::fromUtf8(name); }
    QString Default() const { return QString::fromUtf8(defaultValue); }
};

struct FlagKey
{
    const char* name;
    bool defaultValue;

    QString Name() const { return QString::fromUtf8(name); }
};

struct IntKey
{
    const char* name;
    int defaultValue;

    QString Name() const { return QString::fromUtf8(name); }
};

QString ReadKey(const TIniFile& ini, const QString& section, const TextKey& key);
/** A stored integer other than 0 is true; a missing value or one that is no integer gives the default. */
bool ReadKey(const TIniFile& ini, const QString& section, const FlagKey& key);
/** A missing value or one that is no integer gives the default. */
int ReadKey(const TIniFile& ini, const QString& section, const IntKey& key);

void WriteKey(TIniBatch& batch, const QString& section, const TextKey& key, const QString& value);
void WriteKey(TIniBatch& batch, const QString& section, const FlagKey& key, bool value);
void WriteKey(TIniBatch& batch, const QString& section, const IntKey& key, int value);
