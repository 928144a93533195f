// SPDX-License-Identifier: Apache-2.0
// Compiles nothing: the library around it exists to compile a precompiled header.
