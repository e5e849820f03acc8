/*
 * Reads and writes presets stored as sections of an INI file, through SimpleIni. A read that fails
 * is answered differently by each caller: listing a file's sections throws, listing those of a
 * text gives an empty list, and a PresetFile becomes empty so that its lookups give their
 * defaults. Writing loads the present file, changes one section in memory and then replaces the
 * file as a whole.
 */
#include "IniPresets.h"

#include <SimpleIni.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

namespace ovixpresets {

namespace {

//! Loads path into ini; false when the file is missing or unreadable.
bool load(CSimpleIniA& ini, const std::string& path)
{
    // UTF-8 files may start with a byte-order mark, which the reader then skips.
    ini.SetUnicode(true);
    return ini.LoadFile(path.c_str()) >= 0;
}

std::vector<std::string> sectionNames(const CSimpleIniA& ini)
{
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    // GetAllSections returns the names in the container's own order; this sort restores the order
    // of the file.
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> names;
    names.reserve(sections.size());
    // The entries point into ini's own memory, so the names are copied out before ini goes.
    for (const auto& entry : sections)
        names.emplace_back(entry.pItem);
    return names;
}

} // namespace

std::vector<std::string> readSectionNames(const std::string& path)
{
    CSimpleIniA ini;
    if (!load(ini, path))
        throw std::runtime_error("Unable to read " + QDir::toNativeSeparators(QString::fromStdString(path)).toStdString());
    return sectionNames(ini);
}

std::vector<std::string> sectionNamesOfText(const std::string& text)
{
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadData(text) < 0)
        return {};
    return sectionNames(ini);
}

QString displayName(const std::string& raw)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is converted to QString, so hasError() means
    // something only after this line. The bytes "caf\xE9" are not valid UTF-8 and come out as
    // "café" through Latin-1 below.
    const QString text = decoder(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

struct PresetFile::Impl
{
    CSimpleIniA ini;
};

PresetFile::PresetFile() : m_impl(std::make_unique<Impl>())
{
}

// The moved-from object has no Impl left, so value() must not be called on it.
PresetFile::PresetFile(PresetFile&&) noexcept = default;

PresetFile PresetFile::fromText(const std::string& text)
{
    PresetFile file;
    file.m_impl->ini.SetUnicode(true);
    if (file.m_impl->ini.LoadData(text) < 0)
        file.m_impl->ini.Reset();
    return file;
}

PresetFile::PresetFile(const std::string& path) : m_impl(std::make_unique<Impl>())
{
    // A missing file reads as an empty one: every key then takes its default.
    if (!load(m_impl->ini, path))
        m_impl->ini.Reset();
}

PresetFile::~PresetFile() = default;

// def must not be null: it is returned when the key is missing, and a std::string cannot be built
// from null.
std::string PresetFile::value(const std::string& section, const char* key, const char* def) const
{
    return m_impl->ini.GetValue(section.c_str(), key, def);
}

// A "]" would close the header early: "a]b" written as [a]b] reads back as "a". An empty name
// passes.
bool isValidSectionName(const std::string& name)
{
    return name.find_first_of("\r\n]") == std::string::npos;
}

void writePreset(const std::string& path, const std::string& section,
                 const std::vector<std::pair<std::string, std::string>>& keys)
{
    if (!isValidSectionName(section))
        throw std::runtime_error(
            QString::fromUtf8("Le nom « %1 » ne peut pas être utilisé : un nom d'ovix prédéfini ne peut contenir "
                              "ni saut de ligne ni « ] ».")
                .arg(QString::fromStdString(section).simplified())
                .toStdString());

    const QString qpath = QString::fromStdString(path);
    const std::string unableToWrite = "Unable to write to " + QDir::toNativeSeparators(qpath).toStdString();

    CSimpleIniA ini;
    ini.SetSpaces(false); // key=value, as the files are written by hand too
    // A file that exists but cannot be loaded stops the write; going on would replace all its
    // presets with this one.
    if (QFileInfo::exists(qpath) && !load(ini, path))
        throw std::runtime_error(unableToWrite);
    // Keys of the section that are not in the list, and the other sections, stay.
    for (const auto& [key, value] : keys)
        ini.SetValue(section.c_str(), key.c_str(), value.c_str());

    std::string text;
    if (ini.Save(text) < 0)
        throw std::runtime_error(unableToWrite);

    // QSaveFile writes to a temporary file and commit() puts it in place, so a failure at any step
    // leaves the old file as it was.
    QSaveFile file(qpath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        throw std::runtime_error(unableToWrite + (file.errorString().isEmpty()
                                                      ? std::string()
                                                      : " (" + file.errorString().toStdString() + ")"));
}

} // namespace ovixpresets
