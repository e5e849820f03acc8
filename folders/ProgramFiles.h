// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Folder, file and item names the programs use: what lies beside them (the start-up set, the preset
// files, the folder of saved pictures) and the fixed items of the window's lists.
#pragma once

#include <QString>

#include <string>

namespace programfiles {

inline const QString kStartupSpriteSet = QStringLiteral("etoilesOvix-noir&blanc-2");
inline const QString kSaveFolder = QStringLiteral("imagesSauvagarder");
inline const QString kPresetPlummer = QStringLiteral("ExempleOvixModelPlummer.ini");
inline const QString kPresetGenerique = QStringLiteral("ExempleOvixModelGenerique.ini");
inline const QString kNoForegroundSet = QStringLiteral("Choissisez...");
inline const QString kBigForegroundStars = QStringLiteral("etoilesAvantPlan-grossesEtoiles-1");

//! A path or name as the engine takes it (UTF-8).
inline std::string toStd(const QString& s)
{
    return s.toStdString();
}

} // namespace programfiles
