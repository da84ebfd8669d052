// The order a form's check boxes are made in and Tab walks them in, for the window systems that
// walk the focus themselves as for those whose toolkit does.
#pragma once

#include <functional>
#include <vector>

class TCheckBox;
class TForm;

// The form's check boxes in tab order, ties kept in the order they were made.
std::vector<TCheckBox*> CheckBoxesInTabOrder(const TForm& form);

// Where Tab (step 1) or Shift+Tab (step -1) takes the focus from box `focus` of `count` in tab
// order: the next one that `visible` says is visible, round past the end; -1 when none is.
int NextInTabOrder(int count, int focus, int step, const std::function<bool(int)>& visible);
