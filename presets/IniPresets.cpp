// The preset files read and written through SimpleIni, with the repairs its reading needs.
#include "IniPresets.h"

#include <SimpleIni.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace presets {

namespace {

//! The text with every line that opens a section header without closing it ("[name" alone on
//! its line) turned into a comment. SimpleIni means to skip such a line, but it then files the keys
//! that follow under a section whose name runs from that "[" across the next lines, and every save
//! lengthens that name by another line. As a comment the line is skipped for real: the keys after
//! it stay in the section before it, and a save keeps the line.
std::string withUnclosedHeadersAsComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The reader skips a UTF-8 byte-order mark before the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        out.append(text.substr(0, 3));
        pos = 3;
    }
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '[' && line.find(']', first) == std::string_view::npos) {
            out.append(line.substr(0, first));
            out.push_back(';');
            out.append(line.substr(first));
        } else {
            out.append(line);
        }
        if (end < text.size())
            out.push_back(text[end]);
        pos = end + 1;
    }
    return out;
}

//! Loads an INI file's text into ini; false when SimpleIni runs out of memory.
bool loadText(CSimpleIniA& ini, std::string_view text)
{
    // UTF-8 files may start with a byte-order mark, which the reader then skips.
    ini.SetUnicode(true);
    return ini.LoadData(withUnclosedHeadersAsComments(text)) >= 0;
}

//! Reads a whole file; false when it is missing or cannot be read (a folder, say). Read in
//! pieces rather than by the size the system gives: SimpleIni's own LoadFile trusts that size and,
//! for a folder, asks for 2^63 bytes. Only a plain file is read: opening a FIFO for reading would
//! wait for a writer for ever, so the file is opened without waiting and refused unless it is one.
bool readFileText(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    std::FILE* f = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (f == nullptr) {
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[16384];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

//! Loads path into ini; false when the file is missing or unreadable.
bool load(CSimpleIniA& ini, const std::string& path)
{
    std::string text;
    return readFileText(path, text) && loadText(ini, text);
}

//! Every section name of ini in file order, the nameless one included (keys above the first
//! header, or a "[]" line).
std::vector<std::string> allSectionNames(const CSimpleIniA& ini)
{
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> names;
    names.reserve(sections.size());
    for (const auto& entry : sections)
        names.emplace_back(entry.pItem);
    return names;
}

//! The presets' names: the sections with a name, in file order.
std::vector<std::string> sectionNames(const CSimpleIniA& ini)
{
    std::vector<std::string> names = allSectionNames(ini);
    std::erase_if(names, [](const std::string& name) { return name.empty(); });
    return names;
}

//! A section name as names are compared: without the blanks at its ends (the reader drops them)
//! and without regard to letter case, accented letters included.
QString comparableName(const std::string& raw)
{
    return displayName(raw).trimmed().toCaseFolded();
}

//! The stored name of the section of ini that name designates, or name itself when there is none.
//! SimpleIni compares names exactly but for the case of ASCII letters; the names are compared here
//! the way users expect of a preset's name, so "ÉTALÉ" and " Etalé " both designate "Etalé".
std::string storedSectionName(const CSimpleIniA& ini, const std::string& name)
{
    if (ini.GetSection(name.c_str()) != nullptr)
        return name;
    const QString wanted = comparableName(name);
    if (wanted.isEmpty())
        return name;
    for (const std::string& stored : allSectionNames(ini))
        if (comparableName(stored) == wanted)
            return stored;
    return name;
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
    if (!loadText(ini, text))
        return {};
    return sectionNames(ini);
}

QString displayName(const std::string& raw)
{
    // A byte-order mark inside a name is part of it: the decoder would drop one at its start.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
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

PresetFile::PresetFile(PresetFile&&) noexcept = default;

PresetFile PresetFile::fromText(const std::string& text)
{
    PresetFile file;
    if (!loadText(file.m_impl->ini, text))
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

std::string PresetFile::value(const std::string& section, const char* key, const char* def) const
{
    return m_impl->ini.GetValue(storedSectionName(m_impl->ini, section).c_str(), key, def);
}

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
    if (QFileInfo::exists(qpath) && !load(ini, path))
        throw std::runtime_error(unableToWrite);
    const std::string stored = storedSectionName(ini, section);
    for (const auto& [key, value] : keys)
        ini.SetValue(stored.c_str(), key.c_str(), value.c_str());

    std::string text;
    if (ini.Save(text) < 0)
        throw std::runtime_error(unableToWrite);

    // Unbuffered, and in a loop: a short write (the disk filling up) is followed by another, which
    // fails with the system's reason. With a buffer, commit() would not see the failure of its last
    // flush and would put a cut-off file in the place of the old one.
    QSaveFile file(qpath);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (std::size_t done = 0; written && done < text.size();) {
        const qint64 n = file.write(text.data() + done, static_cast<qint64>(text.size() - done));
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    if (!written || !file.commit())
        throw std::runtime_error(unableToWrite);
}

} // namespace presets
