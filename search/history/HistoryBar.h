#pragma once
// The history scroll bar: entries 1..N on a finer integer scale, so that an
// arrow click, a page click or a wheel turn moves the value by less than one
// entry and the change handler steps exactly one entry in that direction.
#include <QScrollBar>

namespace qv {

class HistoryBar : public QScrollBar
{
    Q_OBJECT
public:
    static constexpr int kScale = 100;

    explicit HistoryBar(QWidget *parent = nullptr);

    double valueF() const { return double(value()) / kScale; }
    double minF() const { return double(minimum()) / kScale; }
    double maxF() const { return double(maximum()) / kScale; }
    void setValueF(double v) { setValue(qRound(v * kScale)); }
    void setMinF(double v) { setMinimum(qRound(v * kScale)); }
    void setMaxF(double v) { setMaximum(qRound(v * kScale)); }
};

} // namespace qv
