/*
 * Reads and writes settings through key tables. Each reader passes the key's own default to
 * TIniFile, so a missing value gives that default, and writers pass values to a TIniBatch.
 */
#include "app/setting_key.h"

#include "app/ini_file.h"

QString ReadKey(const TIniFile& ini, const QString& section, const TextKey& key)
{
    return ini.ReadString(section, key.Name(), key.Default());
}

bool ReadKey(const TIniFile& ini, const QString& section, const FlagKey& key)
{
    return ini.ReadBool(section, key.Name(), key.defaultValue);
}

int ReadKey(const TIniFile& ini, const QString& section, const IntKey& key)
{
    return ini.ReadInteger(section, key.Name(), key.defaultValue);
}

void WriteKey(TIniBatch& batch, const QString& section, const TextKey& key, const QString& value)
{
    batch.WriteString(section, key.Name(), value);
}

void WriteKey(TIniBatch& batch, const QString& section, const FlagKey& key, bool value)
{
    batch.WriteBool(section, key.Name(), value);
}

void WriteKey(TIniBatch& batch, const QString& section, const IntKey& key, int value)
{
    batch.WriteInteger(section, key.Name(), value);
}
