/*
 * Checks what data links hear from a dataset through a data source, and how controls write pending
 * input back. A recording link shares the fixture dataset's trace, so its notifications are
 * interleaved with the dataset's hooks and the source's state changes, and the tests compare that
 * combined order. An edit link plays a control that holds typed text until asked for it. Further
 * tests cover disabled controls and sources, rebinding, destruction of either end, and chains of
 * master sources.
 */
#include "table/data_link.h"

#include <optional>

#include "table/dataset_fixture.h"

namespace qm::table::testing {
namespace {

using Trace = std::vector<std::string>;

// Writes every notification it hears into a trace.
class TRecordingLink : public TDataLink {
public:
    // Only a reference is kept, so the trace must outlive the link.
    explicit TRecordingLink(Trace& trace) : trace_(trace) {}

protected:
    void ActiveChanged() override { trace_.push_back(Active() ? "Active" : "Inactive"); }
    void EditingChanged() override { trace_.push_back(Editing() ? "Editing" : "NotEditing"); }
    void LayoutChanged() override { trace_.push_back("LayoutChanged"); }
    void DataSetChanged() override { trace_.push_back("DataSetChanged"); }
    void DataSetScrolled(int distance) override {
        trace_.push_back("DataSetScrolled:" + std::to_string(distance));
    }
    void RecordChanged(TField* field) override {
        trace_.push_back("RecordChanged" + (field ? ":" + field->FieldName() : std::string()));
    }
    void CheckBrowseMode() override { trace_.push_back("CheckBrowseMode"); }
    void UpdateData() override { trace_.push_back("UpdateData"); }
    void FocusControl(TField* field) override { trace_.push_back("Focus:" + field->FieldName()); }

private:
    Trace& trace_;
};

// An edit box bound to one field: what the user typed stays pending until the
// dataset asks for it.
class TEditLink : public TDataLink {
public:
    explicit TEditLink(std::string fieldName) : fieldName_(std::move(fieldName)) {}

    // Edit goes through the source to put the dataset into an editing state; the text itself stays
    // in the link, so the dataset's field is still unchanged afterwards.
    void Type(std::string text) {
        Edit();
        pending_ = std::move(text);
    }

protected:
    void UpdateData() override {
        if (pending_) {
            // The exchange empties the pending text before the field is set, so a later or nested
            // request does not write it a second time.
            DataSet()->FieldByName(fieldName_).SetAsString(*std::exchange(pending_, {}));
        }
    }

private:
    std::string fieldName_;
    std::optional<std::string> pending_;
};

class DataLinkTest : public DataSetFixture {
protected:
    // The base fixture is built first, so the dataset and its trace exist here. On teardown the
    // link goes before them, as a member of the derived class.
    DataLinkTest() : link(dataSet.Trace) { link.SetDataSource(&source); }

    TRecordingLink link;
};

TEST_F(DataLinkTest, FollowsTheDatasetThroughOpenEditAndClose) {
    struct Step {
        const char* name;
        std::function<void(TMemoryDataSet&)> act;
        Trace expected;
    };
    // The steps build on each other: each starts in the state and on the record the one before it
    // left. Post asks links for their data before anything else, Cancel does not ask at all, and
    // Close tells links they are inactive before the storage is closed.
    const std::vector<Step> steps = {
        {"open", [](TMemoryDataSet& d) { d.Open(); }, {"InternalOpen", "State=browse", "Active"}},
        {"next", [](TMemoryDataSet& d) { d.Next(); }, {"CheckBrowseMode", "DataSetScrolled:1"}},
        {"edit",
         [](TMemoryDataSet& d) { d.Edit(); },
         {"CheckBrowseMode", "InternalEdit", "State=edit", "Editing", "RecordChanged"}},
        {"set a field",
         [](TMemoryDataSet& d) { d.FieldByName("Title").SetAsString("New"); },
         {"RecordChanged:Title"}},
        {"post",
         [](TMemoryDataSet& d) { d.Post(); },
         {"UpdateData", "CheckBrowseMode", "InternalPost", "State=browse", "NotEditing",
          "DataSetChanged"}},
        {"insert",
         [](TMemoryDataSet& d) { d.Insert(); },
         {"CheckBrowseMode", "InternalInitRecord", "State=insert", "Editing", "DataSetChanged"}},
        {"cancel",
         [](TMemoryDataSet& d) { d.Cancel(); },
         {"InternalCancel", "State=browse", "NotEditing", "DataSetChanged"}},
        {"prior", [](TMemoryDataSet& d) { d.Prior(); }, {"CheckBrowseMode", "DataSetScrolled:-1"}},
        {"first", [](TMemoryDataSet& d) { d.First(); }, {"CheckBrowseMode", "DataSetChanged"}},
        {"close",
         [](TMemoryDataSet& d) { d.Close(); },
         {"State=inactive", "Inactive", "InternalClose"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(dataSet);
        // Taking the trace also empties it, so the next step is compared with its own
        // notifications alone.
        EXPECT_EQ(TakeTrace(), step.expected);
    }
}

TEST_F(DataLinkTest, PendingControlEditIsWrittenBeforeTheRequiredCheck) {
    TEditLink category("Category");
    category.SetDataSource(&source);
    dataSet.Open();
    dataSet.Insert();
    category.Type("Tips");
    // The typed text is still in the link. Category is a required field, so Post would fail if it
    // checked the field before asking links to update it.
    EXPECT_TRUE(dataSet.FieldByName("Category").IsNull());
    dataSet.Post();
    EXPECT_EQ(dataSet.RowCount(), 4);
    // The new row is stored last, at index 3, although it was inserted in front of the first
    // record; column 1 is Category.
    EXPECT_EQ(dataSet.Row(3)[1], TFieldValue(std::string("Tips")));
}

TEST_F(DataLinkTest, MovingAwayPostsWhatWasTypedInAControl) {
    TEditLink title("Title");
    title.SetDataSource(&source);
    dataSet.Open();
    title.Type("Renamed");
    EXPECT_EQ(dataSet.State(), TDataSetState::dsEdit);
    // The dataset does not count as modified yet, and leaving an unmodified edit cancels it. Next
    // therefore has to collect the pending text before it decides between posting and cancelling.
    EXPECT_FALSE(dataSet.Modified());
    dataSet.Next();
    EXPECT_EQ(dataSet.Row(0)[3], TFieldValue(std::string("Renamed")));
}

TEST_F(DataLinkTest, RequiredCheckFocusesTheFieldsControl) {
    dataSet.Open();
    dataSet.Insert();
    TakeTrace();
    EXPECT_THROW(dataSet.Post(), EDatabaseError);
    // The refusal comes after the links were asked for data but before InternalPost, and the focus
    // request names the blank field.
    EXPECT_EQ(TakeTrace(), (Trace{"UpdateData", "CheckBrowseMode", "Focus:Category"}));
}

TEST_F(DataLinkTest, DisabledControlsHearOnlyRequestsThenOneChange) {
    dataSet.Open();
    TakeTrace();
    // Disabling nests: after two calls, the first EnableControls leaves the controls disabled and
    // the second one ends it.
    dataSet.DisableControls();
    dataSet.DisableControls();
    dataSet.Next();
    dataSet.Edit();
    dataSet.FieldByName("Title").SetAsString("Quiet");
    dataSet.EnableControls();
    EXPECT_TRUE(dataSet.ControlsDisabled());
    dataSet.Post();
    dataSet.EnableControls();
    EXPECT_FALSE(dataSet.ControlsDisabled());
    // Scrolling, field and state notifications are held back, while CheckBrowseMode and UpdateData
    // still arrive because links must be able to hand over their input. The dataset is back in
    // browse state at the end, so no state change is reported, just one DataSetChanged.
    EXPECT_EQ(TakeTrace(),
              (Trace{"CheckBrowseMode", "CheckBrowseMode", "InternalEdit", "UpdateData",
                     "CheckBrowseMode", "InternalPost", "DataSetChanged"}));

    dataSet.DisableControls();
    dataSet.Edit();
    dataSet.EnableControls();
    // Here the state differs from the one before disabling, so it is reported first, followed by
    // the general change.
    EXPECT_EQ(TakeTrace(), (Trace{"CheckBrowseMode", "InternalEdit", "State=edit", "Editing",
                                  "DataSetChanged"}));
}

TEST_F(DataLinkTest, DisabledSourceShowsItsLinksAnInactiveDataset) {
    dataSet.Open();
    TakeTrace();
    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(source.State(), TDataSetState::dsInactive);
    // The dataset itself stays open and can move, but the link hears nothing of it while the
    // source is disabled, not even CheckBrowseMode.
    dataSet.Next();
    source.SetEnabled(true);
    EXPECT_EQ(TakeTrace(), (Trace{"State=inactive", "Inactive", "State=browse", "Active"}));
}

TEST_F(DataLinkTest, LinkEditsThroughAnAutoEditSourceUnlessReadOnly) {
    dataSet.Open();
    link.SetReadOnly(true);
    // A refused Edit returns false without raising an error, and the dataset stays in browse
    // state.
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);

    link.SetReadOnly(false);
    source.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());

    source.SetAutoEdit(true);
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(dataSet.State(), TDataSetState::dsEdit);
}

TEST_F(DataLinkTest, ChangingADisplayLabelChangesTheLayout) {
    dataSet.Open();
    TakeTrace();
    dataSet.FieldByName("Title").SetDisplayLabel("Heading");
    EXPECT_EQ(TakeTrace(), Trace{"LayoutChanged"});
}

TEST_F(DataLinkTest, SourceChangesReachTheLinks) {
    TMemoryDataSet other({{"Title", ftString}});
    other.Open();
    dataSet.Open();
    TakeTrace();
    // Both datasets are open, yet the link goes inactive before it becomes active again, so it can
    // let go of the old dataset first.
    source.SetDataSet(&other);
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.DataSet(), &other);
    source.SetDataSet(nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(TakeTrace(), (Trace{"State=inactive", "Inactive", "State=browse", "Active",
                                  "State=inactive", "Inactive"}));
}

TEST_F(DataLinkTest, DestroyingEitherEndLeavesTheOtherSafe) {
    auto doomed = std::make_unique<TMemoryDataSet>(std::vector<TColumn>{{"Title", ftString}});
    TDataSource watching(doomed.get());
    Trace trace;
    {
        TRecordingLink follower(trace);
        follower.SetDataSource(&watching);
        doomed->Open();
        // Destroying an open dataset counts as closing it for the link: it hears one Inactive, and
        // the source no longer points to the dataset.
        doomed.reset();
        EXPECT_EQ(watching.DataSet(), nullptr);
        EXPECT_FALSE(follower.Active());
        EXPECT_EQ(trace, (Trace{"Active", "Inactive"}));
        auto shortLived = std::make_unique<TDataSource>(&dataSet);
        follower.SetDataSource(shortLived.get());
        // Now the source goes first while the link is still attached, and the link has to drop its
        // pointer to it.
        shortLived.reset();
        EXPECT_EQ(follower.DataSource(), nullptr);
    }
    // The fixture dataset outlived a source and a link that were both attached to it; opening it
    // would notify them if they were still registered.
    dataSet.Open();
    EXPECT_TRUE(dataSet.Active());
}

// A dataset that follows another through a master source.
class TDetailDataSet : public TMemoryDataSet {
public:
    TDetailDataSet() : TMemoryDataSet({{"Title", ftString}}) {}
    TDataSource* MasterDataSource() const override { return master; }
    TDataSource* master = nullptr;
};

// The chain runs from bottom through middleSource to middle, and from there through topSource to
// top. IsLinkedTo follows it upwards only, so middleSource reaches top but not bottom, whose
// master it is.
TEST(DataSourceTest, KnowsWhenItLeadsBackToADataset) {
    TDetailDataSet top;
    TDetailDataSet middle;
    TDetailDataSet bottom;
    TDataSource topSource(&top);
    TDataSource middleSource(&middle);
    TDataSource unbound;
    middle.master = &topSource;
    bottom.master = &middleSource;

    EXPECT_TRUE(middleSource.IsLinkedTo(middle));
    EXPECT_TRUE(middleSource.IsLinkedTo(top));
    EXPECT_FALSE(middleSource.IsLinkedTo(bottom));
    EXPECT_FALSE(topSource.IsLinkedTo(middle));
    EXPECT_FALSE(unbound.IsLinkedTo(top));
}

TEST(DataSourceTest, ReportsDataChangesAndUpdateRequests) {
    TMemoryDataSet d({{"Title", ftString}});
    // The row is needed because Edit on an empty dataset would insert instead.
    d.AddRow({std::string("One")});
    TDataSource s(&d);
    Trace trace;
    s.OnDataChange = [&](TDataSource&, TField* field) {
        trace.push_back(field ? "DataChange:" + field->FieldName() : "DataChange");
    };
    s.OnUpdateData = [&](TDataSource&) { trace.push_back("UpdateData"); };
    d.Open();
    d.Edit();
    d.FieldByName("Title").SetAsString("Two");
    d.Post();
    // Opening and entering edit together give a single change without a field. Writing the title
    // names its field, and Post first requests updates and then reports a change of the whole
    // record.
    EXPECT_EQ(trace, (Trace{"DataChange", "DataChange:Title", "UpdateData", "DataChange"}));
}

}  // namespace
}  // namespace qm::table::testing
