#include "platform/TabOrder.h"

#include <algorithm>

#include "platform/Forms.h"

std::vector<TCheckBox*> CheckBoxesInTabOrder(const TForm& form)
{
    std::vector<TCheckBox*> boxes;
    for (TControl* control : form.Controls())
        if (auto* box = dynamic_cast<TCheckBox*>(control))
            boxes.push_back(box);
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const TCheckBox* a, const TCheckBox* b) { return a->TabOrder() < b->TabOrder(); });
    return boxes;
}

int NextInTabOrder(int count, int focus, int step, const std::function<bool(int)>& visible)
{
    for (int i = 1; i <= count; ++i) {
        const int candidate = ((focus + step * i) % count + count) % count;
        if (visible(candidate))
            return candidate;
    }
    return -1;
}
