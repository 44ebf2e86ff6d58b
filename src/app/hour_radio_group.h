#pragma once
// rgGodzina: the daily reading hour as a group of 24 radio buttons in 6 columns, "1" to "23" and
// then "00". Like a radio group it knows its chosen item index, and no item may be chosen at all
// (a negative stored "Godzina").
#include <QGroupBox>

class QButtonGroup;

namespace serwer {

class THourRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit THourRadioGroup(const QString& title, QWidget* parent = nullptr);

    // 0..23, or kNoGodzinaItem when no item is chosen.
    int ItemIndex() const;
    // A value outside 0..23 leaves no item chosen.
    void SetItemIndex(int index);
    int ItemCount() const;

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup* buttons_;
};

}  // namespace serwer
