// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Qt's own texts in French: the buttons of its standard boxes ("Annuler" for "Cancel") and the
// menus of its controls, so that they speak the language of the rest of the window.
#pragma once

//! Loads Qt's French translation (qtbase_fr.qm in Qt's translations folder) into the application,
//! once. False when it is not installed there; Qt's texts then stay in English.
bool installQtFrench();
