// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The program's look: a dark charcoal theme and the interface font.
#pragma once

class QApplication;

//! Switches the whole application to the dark theme and the interface font (Segoe UI, 12 pixels,
//! or the closest face installed).
void applyDarkStyle();
