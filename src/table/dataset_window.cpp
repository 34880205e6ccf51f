// The window of buffered records and moving through the storage.
#include <algorithm>

#include "table/dataset.h"

namespace qm::table {

std::unique_ptr<TRecordBuffer> TDataSet::NewBuffer() {
    auto buffer = AllocRecordBuffer();
    buffer->CalcValues.assign(std::size_t(calcCount_), TFieldValue());
    return buffer;
}

// Allocates bufferCount_ window buffers and one spare. Fetches read into the spare, which is then
// swapped in, so a failed read leaves the window's contents intact.
void TDataSet::AllocateWindow() {
    buffers_.clear();
    for (int i = 0; i < bufferCount_; ++i) {
        buffers_.push_back(NewBuffer());
    }
    spare_ = NewBuffer();
    ClearBuffers();
}

// Empties the window without freeing its buffers. A currentRecord_ of -1 means that the cursor is
// not known to stand on a buffered record.
void TDataSet::ClearBuffers() {
    bufferedRecords_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
}

void TDataSet::SetActiveRecord(int index) {
    if (index >= 0 && index < bufferedRecords_) {
        activeRecord_ = index;
    }
}

// Reads until a record passes the filter or the storage reports something other than grOK.
// Calculated fields are computed for accepted records only.
TGetResult TDataSet::FetchRecord(TRecordBuffer& buffer, TGetMode mode) {
    for (;;) {
        const TGetResult result = GetRecord(buffer, mode);
        if (result != TGetResult::grOK) {
            return result;
        }
        buffer.BookmarkFlag = TBookmarkFlag::bfCurrent;
        if (AcceptRecord(buffer)) {
            CalculateFields(buffer);
            return result;
        }
        if (mode == TGetMode::gmCurrent) {
            // Rereading the same rejected record would loop forever, so the search goes on forward
            // from it.
            mode = TGetMode::gmNext;
        }
    }
}

bool TDataSet::AcceptRecord(TRecordBuffer& buffer) {
    if (!filtered_ || !OnFilterRecord) {
        return true;
    }
    TTempState filtering(*this, TDataSetState::dsFilter);
    filterBuffer_ = &buffer;
    // A handler that does not touch this lets the record through.
    bool accept = true;
    OnFilterRecord(*this, accept);
    return accept;
}

void TDataSet::CalculateFields(TRecordBuffer& buffer) {
    if (calcCount_ == 0) {
        return;
    }
    // Buffers are reused, so the values of the record held before are wiped even when there is no
    // handler to fill in new ones.
    buffer.CalcValues.assign(std::size_t(calcCount_), TFieldValue());
    if (OnCalcFields) {
        TTempState calculating(*this, TDataSetState::dsCalcFields);
        calcBuffer_ = &buffer;
        OnCalcFields(*this);
    }
}

// Moves the spare into the window at `slot`, which must not exceed `last`, and takes a disused
// buffer as the new spare. With four slots holding A B C D, placing X at 1 swaps out D and rotates
// the rest to A X B C. A cursor index of 1 then becomes 2, while one of 3 becomes -1 because D is
// gone.
void TDataSet::PlaceSpare(int slot) {
    const int last = bufferedRecords_ < bufferCount_ ? bufferedRecords_ : bufferCount_ - 1;
    // A full window gives up its last record to make room.
    const bool dropsCurrent = bufferedRecords_ == bufferCount_ && currentRecord_ == last;
    std::swap(buffers_[std::size_t(last)], spare_);
    std::rotate(buffers_.begin() + slot, buffers_.begin() + last, buffers_.begin() + last + 1);
    if (bufferedRecords_ < bufferCount_) {
        ++bufferedRecords_;
    }
    if (dropsCurrent) {
        currentRecord_ = -1;
    } else if (currentRecord_ >= slot) {
        ++currentRecord_;
    }
}

void TDataSet::SetToRecord(int index) {
    InternalSetToRecord(*buffers_[std::size_t(index)]);
    currentRecord_ = index;
}

// Moving within the window leaves the cursor behind; this brings it to the active record when an
// operation needs it there. An inserted record has no place in the storage, so the cursor stays
// put for it.
void TDataSet::UpdateCursorPos() {
    if (bufferedRecords_ > 0 && currentRecord_ != activeRecord_ &&
        ActiveBuffer().BookmarkFlag == TBookmarkFlag::bfCurrent) {
        SetToRecord(activeRecord_);
    }
}

// Extends the window by the record after its last one. In a full window A B C D, reading E gives B
// C D E, activeRecord_ drops by one to stay on its record, and `shifted` goes up by one.
bool TDataSet::FetchNext(int& shifted) {
    if (bufferedRecords_ > 0 && currentRecord_ != bufferedRecords_ - 1) {
        SetToRecord(bufferedRecords_ - 1);
    }
    // Reset before reading, because even a failed read may move the cursor off the buffered
    // record.
    currentRecord_ = -1;
    if (FetchRecord(*spare_, TGetMode::gmNext) != TGetResult::grOK) {
        return false;
    }
    if (bufferedRecords_ < bufferCount_) {
        PlaceSpare(bufferedRecords_);
    } else {
        std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.end());
        std::swap(buffers_.back(), spare_);
        activeRecord_ = std::max(0, activeRecord_ - 1);
        ++shifted;
    }
    currentRecord_ = bufferedRecords_ - 1;
    return true;
}

bool TDataSet::FetchPrior(int& shifted) {
    if (bufferedRecords_ > 0 && currentRecord_ != 0) {
        SetToRecord(0);
    }
    currentRecord_ = -1;
    if (FetchRecord(*spare_, TGetMode::gmPrior) != TGetResult::grOK) {
        return false;
    }
    // Taken before PlaceSpare, which raises the count and would make a window with one free slot
    // look full.
    const bool full = bufferedRecords_ == bufferCount_;
    PlaceSpare(0);
    // The active record moves down a row with the others. If it was in the last row of a full
    // window it has been dropped, and the new last row becomes active.
    activeRecord_ = std::min(activeRecord_ + 1, bufferedRecords_ - 1);
    currentRecord_ = 0;
    if (full) {
        --shifted;
    }
    return true;
}

void TDataSet::ReadFromFirst() {
    ClearBuffers();
    InternalFirst();
    while (bufferedRecords_ < bufferCount_ && FetchNext()) {
    }
    activeRecord_ = 0;
    bof_ = true;
    eof_ = bufferedRecords_ == 0;
}

// Rebuilds the window around the cursor's record, either centred or on the row that was active
// before.
void TDataSet::Resync(bool center) {
    if (static_cast<int>(buffers_.size()) != bufferCount_) {
        AllocateWindow();
    }
    // Must be worked out before ClearBuffers sets activeRecord_ to zero. Centring in a window of
    // 10 asks for (10 - 1) / 2 = 4 records before the current one.
    const int wantedBefore =
        center ? (bufferCount_ - 1) / 2 : std::min(activeRecord_, bufferCount_ - 1);
    // The cursor's record, or failing that its nearest neighbour.
    const bool found = FetchRecord(*spare_, TGetMode::gmCurrent) == TGetResult::grOK ||
                       FetchRecord(*spare_, TGetMode::gmNext) == TGetResult::grOK ||
                       FetchRecord(*spare_, TGetMode::gmPrior) == TGetResult::grOK;
    ClearBuffers();
    if (found) {
        PlaceSpare(0);
        currentRecord_ = 0;
        int before = 0;
        while (before < wantedBefore && FetchPrior()) {
            ++before;
        }
        while (bufferedRecords_ < bufferCount_ && FetchNext()) {
        }
        // Near the end, rows left free are filled from before. With 10 rows, 4 records before and
        // only 2 after, 3 more are fetched and activeRecord_ becomes 7.
        while (bufferedRecords_ < bufferCount_ && FetchPrior()) {
            ++before;
        }
        activeRecord_ = before;
    }
    bof_ = eof_ = !found;
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::First() {
    CheckBrowseMode();
    Notify(BeforeScroll);
    ReadFromFirst();
    DataEvent(TDataEvent::deDataSetChange);
    Notify(AfterScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    Notify(BeforeScroll);
    ClearBuffers();
    InternalLast();
    while (bufferedRecords_ < bufferCount_ && FetchPrior()) {
    }
    activeRecord_ = std::max(0, bufferedRecords_ - 1);
    eof_ = true;
    bof_ = bufferedRecords_ == 0;
    DataEvent(TDataEvent::deDataSetChange);
    Notify(AfterScroll);
}

// Returns the signed distance covered, which is shorter than asked when the data ends. In a full
// window of 4 with row 3 active and one record beyond it, MoveBy(2) returns 1 with `shifted` at 1
// and eof_ set. Landing exactly on the last record leaves eof_ false.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    Notify(BeforeScroll);
    bof_ = eof_ = false;
    int moved = 0;
    int shifted = 0;
    for (; moved < distance; ++moved) {
        if (activeRecord_ < bufferedRecords_ - 1) {
            ++activeRecord_;
        } else if (FetchNext(shifted)) {
            activeRecord_ = bufferedRecords_ - 1;
        } else {
            eof_ = true;
            break;
        }
    }
    for (; moved > distance; --moved) {
        if (activeRecord_ > 0) {
            --activeRecord_;
        } else if (FetchPrior(shifted)) {
            activeRecord_ = 0;
        } else {
            bof_ = true;
            break;
        }
    }
    DataEvent(TDataEvent::deDataSetScroll, nullptr, shifted);
    Notify(AfterScroll);
    return moved;
}

std::int32_t TDataSet::RecordCount() {
    CheckActive();
    return GetRecordCount();
}

std::int32_t TDataSet::RecNo() const {
    return Active() && bufferedRecords_ > 0 ? ActiveBuffer().RecNo : -1;
}

void TDataSet::SetRecNo(std::int32_t recNo) {
    CheckBrowseMode();
    Notify(BeforeScroll);
    InternalSetRecNo(recNo);
    Resync(true);
    Notify(AfterScroll);
}

TBookmark TDataSet::Bookmark() const {
    if (!Active() || bufferedRecords_ == 0 ||
        ActiveBuffer().BookmarkFlag != TBookmarkFlag::bfCurrent) {
        return {};
    }
    return ActiveBuffer().Bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    if (bookmark.empty()) {
        return;
    }
    CheckBrowseMode();
    Notify(BeforeScroll);
    InternalGotoBookmark(bookmark);
    Resync(true);
    Notify(AfterScroll);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    if (a.empty() || b.empty()) {
        // An empty bookmark ranks after a filled one: the result is 1 if only `a` is empty, -1 if
        // only `b` is, and 0 if both are.
        return static_cast<int>(a.empty()) - static_cast<int>(b.empty());
    }
    return InternalCompareBookmarks(a, b);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    // Resync(false) rebuilds from the cursor, so without this the active row could end up on
    // another record.
    UpdateCursorPos();
    InternalRefresh();
    Resync(false);
}

}  // namespace qm::table
