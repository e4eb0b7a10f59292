// The rows a filtered list shows: the whole answer, and the positions in it that pass the filter,
// so a filter change needs no copy of the records and a row still finds the shared record.
#pragma once

#include <QList>
#include <QVector>

#include <algorithm>

// Whether next is the shown list with more entries after it (the same entries first), as a long
// answer is after its first rows were shown: such a list is appended, not reset, so the rows on
// screen, the scroll position and the current row stay.
template <typename List>
bool extendsShown(const List &shown, const List &next) {
    return !shown.isEmpty() && next.size() > shown.size() && std::equal(shown.cbegin(), shown.cend(), next.cbegin());
}

template <typename Record>
class FilteredRows {
public:
    void setAll(QList<Record> all) { all_ = std::move(all); }
    const QList<Record> &all() const { return all_; }
    // Keeps, in the answer's order, the records keep accepts.
    template <typename Keep>
    void refilter(Keep keep) {
        visible_.clear();
        visible_.reserve(all_.size());
        for (int i = 0; i < all_.size(); ++i)
            if (keep(*all_[i])) visible_.append(i);
    }
    int count() const { return int(visible_.size()); }
    // The record of a shown row; an empty one outside the rows.
    Record at(int row) const { return row < 0 || row >= visible_.size() ? Record() : all_[visible_[row]]; }

private:
    QList<Record> all_;
    QVector<int> visible_;
};
