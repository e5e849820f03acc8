// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Where the program finds its star sets and preset files and where it keeps what the user saves:
// all beside the executable when that folder holds them and may be written (portable use), otherwise
// the installed data folder for what ships with the program and the user's own folders for the rest.
#pragma once

#include <QString>
#include <QStringList>

namespace folders {

//! The user's own folders, each without a trailing separator.
struct UserFolders
{
    QString config;   //!< the program's settings: the user's copies of the preset files
    QString data;     //!< star sets the user adds
    QString pictures; //!< the user's pictures folder; saved pictures go into "imagesSauvagarder" inside it

    //! The folders of the user running the program: "ovix" in the configuration and data folders
    //! ($XDG_CONFIG_HOME, $XDG_DATA_HOME or their usual places under the home folder), and the
    //! pictures folder the desktop names.
    [[nodiscard]] static UserFolders ofCurrentUser();
};

//! The star sets found in some folders, by name.
struct SetNames
{
    QStringList cluster;    //!< folders whose full path holds "etoilesOvix"
    QStringList foreground; //!< folders whose full path holds "etoilesAvantPlan"
};

//! The sets directly inside each folder, the folders taken in order and each one's sub-folders by
//! name; a name found again in a later folder is not listed twice. A folder that does not exist adds
//! nothing.
[[nodiscard]] SetNames listSets(const QStringList& folders);

class ProgramFolders
{
public:
    //! Everything in folder: the sets, the preset files and "imagesSauvagarder".
    [[nodiscard]] static ProgramFolders portable(const QString& folder);
    //! The shipped sets and preset files read from dataFolder, what the user saves kept in user.
    [[nodiscard]] static ProgramFolders installed(const QString& dataFolder, const UserFolders& user);
    //! Decided from where the program lies: portable when executableFolder holds the data (the
    //! start-up set or a preset file) and may be written. Otherwise installed, with the shipped data
    //! read from the first of these that holds it: executableFolder itself, installedFromBin
    //! (relative to executableFolder), installedData; the last one is taken when none does.
    [[nodiscard]] static ProgramFolders forExecutable(const QString& executableFolder, const QString& installedFromBin,
                                                      const QString& installedData, const UserFolders& user);
    //! The same with the install layout this program was built for and the current user's folders.
    [[nodiscard]] static ProgramFolders forExecutable(const QString& executableFolder);

    [[nodiscard]] bool isPortable() const { return m_portable; }
    //! The folder of the shipped data (in portable use the program's folder), with a trailing separator.
    [[nodiscard]] const QString& dataFolder() const { return m_data; }
    //! The user's folders (all empty in portable use).
    [[nodiscard]] const UserFolders& user() const { return m_user; }

    //! The folders the sets are listed from, in order: the shipped ones' first, then the user's.
    [[nodiscard]] QStringList setFolders() const;
    //! The sets of setFolders(); a set the user keeps under a shipped set's name is listed once.
    [[nodiscard]] SetNames setNames() const { return listSets(setFolders()); }
    //! The folder of the set of this name: the user's when the user has one of that name, so that a
    //! user's set can stand in for a shipped one; otherwise the shipped one.
    [[nodiscard]] QString setPath(const QString& name) const;
    //! The folders setPath looks in, in its order: the user's first, then the shipped ones'. The
    //! first of them that holds a set of a name is the folder setPath gives for it.
    [[nodiscard]] QStringList setLookupFolders() const;

    //! The preset file of this name to read. Installed: the user's copy, made from the shipped file
    //! the first time it is needed and never overwritten; the shipped file itself while no copy can
    //! be made; the user's path when neither exists. Never fails.
    [[nodiscard]] QString presetFile(const QString& name) const;
    //! The preset file presetFile reads, without making the user's copy: the user's copy when there is
    //! one, otherwise the shipped file (whose text the copy would hold), otherwise the user's path.
    [[nodiscard]] QString presetFileToRead(const QString& name) const;
    //! The preset file of this name to write into. Installed: the user's copy, its folder made and the
    //! shipped presets copied in first, so that a save keeps them. Throws files::FileError naming the
    //! folder or the file when that cannot be done.
    [[nodiscard]] QString presetFileForSaving(const QString& name) const;

    //! What is made at start-up: in portable use "imagesSauvagarder", silently when it cannot be.
    //! Installed, nothing: the user's folders are made when something is saved into them.
    void makeFoldersAtStart() const;
    //! The folder to save a picture into. Installed, it is made first, and files::FileError naming
    //! it is thrown when it cannot be.
    [[nodiscard]] QString pictureFolderForSaving() const;

private:
    ProgramFolders() = default;

    bool m_portable = true;
    QString m_data;
    UserFolders m_user;
};

//! Makes folder with its missing parents. Throws files::FileError (CreateFolder, with the errno and
//! the text "Cannot create folder "<folder>". <reason>") when it cannot, or when something that is
//! not a folder stands in its place.
void makeFolder(const QString& folder);

} // namespace folders
