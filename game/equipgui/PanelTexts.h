#pragma once

// Small helpers of the soldier panels: numbers as texts, the text of a named child, translated
// keys, and the fill and percentage of a bar. Main thread only.

#include "olk/CLocString.h"

class CGUIWnd;

// The number in a format of one "%d" (our own formats only).
olk::CLocString FormatInt(const char16_t* format, int value);
// "%d / %d".
olk::CLocString FormatTwoInts(int first, int second);
// The key translated in the section; the key itself without a translation.
olk::CLocString TranslatedText(const char* section, const char* key);
// The direct child of that name (any depth when deep) shows the text untranslated; nothing when
// the parent or the child is missing.
void SetChildText(CGUIWnd* parent, const char* name, const olk::CLocString& text, bool deep = false);
// A progress bar takes the fill model (on its growing part when it has one) and the percentage;
// another control only the model. Nothing for no bar.
void SetBarFill(CGUIWnd* bar, const char* model, int percent);
// The percentage of a progress bar (-1 for another control or none) and its fill model.
int GetBarPercent(const CGUIWnd* bar);
const char* GetBarFillModel(const CGUIWnd* bar);
