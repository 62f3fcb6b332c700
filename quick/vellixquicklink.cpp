// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// Compiled into every program and library that links vellixquick: a reference
// that keeps the link, so that loading the program registers Vellix.Quick.
void qml_register_types_Vellix_Quick();

[[gnu::used]] static void (*const vellixQuickRegistration)() = &qml_register_types_Vellix_Quick;
