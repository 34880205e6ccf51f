/*
 * Supplies the dataset tests with a closed dataset, a source already bound to it and helpers for
 * comparing call traces. Tests open the dataset themselves, either plainly or with OpenTraced to
 * record its events as well. TakeTrace then separates the calls of one step from those before it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/data_source.h"
#include "table/memory_dataset.h"

namespace qm::table::testing {

// An articles-like dataset with three stored rows; Trace records hooks,
// dataset events and state changes in the order they happen.
class DataSetFixture : public ::testing::Test {
protected:
    // The last value of the Category column makes it required; the other columns may stay blank.
    // Tests address stored values by this order, so Category is index 1 and Title index 3.
    DataSetFixture()
        : dataSet({{"ID", ftInteger},
                   {"Category", ftString, 50, true},
                   {"Item", ftBlob},
                   {"Title", ftString, 250}}) {
        dataSet.AddRow({std::int64_t(1), std::string("News"), {}, std::string("First")});
        dataSet.AddRow({std::int64_t(2), std::string("News"), {}, std::string("Second")});
        dataSet.AddRow({std::int64_t(3), std::string("Tips"), {}, std::string("Third")});
        source.SetDataSet(&dataSet);
        source.OnStateChange = [this](TDataSource& s) {
            dataSet.Trace.push_back("State=" + StateName(s.State()));
        };
    }

    // Event tracing is attached after opening and the trace is then cleared, so it starts empty
    // with the dataset in browse state.
    void OpenTraced() {
        dataSet.Open();
        TraceEvents(dataSet, dataSet.Trace);
        dataSet.Trace.clear();
    }

    std::vector<std::string> TakeTrace() { return std::exchange(dataSet.Trace, {}); }

    std::string Title() { return dataSet.FieldByName("Title").AsString(); }

    static std::string StateName(TDataSetState state) {
        switch (state) {
            case TDataSetState::dsInactive:
                return "inactive";
            case TDataSetState::dsBrowse:
                return "browse";
            case TDataSetState::dsEdit:
                return "edit";
            case TDataSetState::dsInsert:
                return "insert";
            case TDataSetState::dsSetKey:
                return "setkey";
            default:
                return "other";
        }
    }

    // Declared before the source, so the source, whose callback writes to this dataset's trace, is
    // destroyed first.
    TMemoryDataSet dataSet;
    TDataSource source;
};

// Runs `action` and expects it to raise qm::EDatabaseError with exactly `message`.
template <typename Action>
void ExpectDatabaseError(Action&& action, const std::string& message) {
    // Errors of another type are not caught here and fail the test on their own.
    try {
        action();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

}  // namespace qm::table::testing
