#include "app/hour_radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include "register/settings.h"

namespace serwer {

namespace {

constexpr int kColumns = 6;

QString ItemText(int index) {
    // Items read the hour they stand for; the last one, midnight, reads "00".
    return index + 1 < kGodzinaItemCount ? QString::number(index + 1) : QStringLiteral("00");
}

}  // namespace

THourRadioGroup::THourRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    const int rows = kGodzinaItemCount / kColumns;
    for (int index = 0; index < kGodzinaItemCount; ++index) {
        auto* button = new QRadioButton(ItemText(index), this);
        button->setObjectName(QStringLiteral("rgGodzinaItem%1").arg(index));
        buttons_->addButton(button, index);
        // Items run down each column first, as in a radio group with several columns.
        grid->addWidget(button, index % rows, index / rows);
    }
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) {
            emit itemIndexChanged(id);
        }
    });
}

int THourRadioGroup::ItemIndex() const {
    const int id = buttons_->checkedId();
    return id >= 0 ? id : kNoGodzinaItem;
}

void THourRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < kGodzinaItemCount) {
        buttons_->button(index)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button; lift the rule for a moment.
    if (QAbstractButton* checked = buttons_->checkedButton()) {
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
        emit itemIndexChanged(kNoGodzinaItem);
    }
}

int THourRadioGroup::ItemCount() const {
    return kGodzinaItemCount;
}

}  // namespace serwer
