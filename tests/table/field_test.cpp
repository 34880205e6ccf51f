/*
 * Tests how fields convert, refuse, validate and store values, and how the list of fields is tied
 * to a dataset's definitions. FieldTest supplies one blank row that is already in edit, so its
 * tests can write at once and call Cancel when they need browse. Two tables of cases cover
 * conversion and refusal; the tests after them cover blank values, key entry, field events and
 * blob streams. The FieldListTest cases build their own datasets to compare fields added by hand
 * with those made at opening.
 */
#include <functional>

#include "table/dataset_fixture.h"
#include "table/exception_handler.h"

namespace qm::table::testing {
namespace {

// One field of each type, in a dataset with one empty row, open in edit.
class FieldTest : public ::testing::Test {
protected:
    FieldTest()
        : dataSet({{"S", ftString, 5},
                   {"Small", ftSmallint},
                   {"Int", ftInteger},
                   {"Word", ftWord},
                   {"Big", ftLargeint},
                   {"F", ftFloat},
                   {"B", ftBoolean},
                   {"D", ftDate},
                   {"T", ftTime},
                   {"DT", ftDateTime},
                   {"Bytes", ftBytes, 4},
                   {"Blob", ftMemo}}) {
        // One row with no values, so each field starts out null.
        dataSet.AddRow({});
        dataSet.Open();
        dataSet.Edit();
    }

    TField& Field(const char* name) { return dataSet.FieldByName(name); }

    // The order of its definitions counts: S comes first, and its value in a key is therefore
    // Key()[0].
    TMemoryDataSet dataSet;
};

// A value to write, the text it must read back as and, where the text does not show enough, a
// further check.
struct ConversionCase {
    const char* field;
    TFieldValue input;
    const char* asString;
    std::function<void(TField&)> check;
};

TEST_F(FieldTest, ConvertsValuesOnTheWayInAndOut) {
    // Strings and bytes are cut to their size, so "abcdefg" becomes "abcde" in a field of 5. A
    // half is rounded up here: 2.5 gives 3. Dates count days from 1899-12-30 as day 0, which makes
    // 2024-02-29 day 45351 and 1899-12-29 day -1. The fraction is the time of day, 0.25 being
    // 06:00. A date field drops the fraction of 45351.75, and a time field drops the date.
    const std::vector<ConversionCase> cases = {
        {"S", std::string("abcdefg"), "abcde", {}},
        {"S", std::int64_t(-12), "-12", {}},
        {"S", true, "True", {}},
        {"Int", std::string("42"), "42",
         [](TField& f) {
             EXPECT_EQ(f.AsInteger(), 42);
             EXPECT_EQ(f.AsFloat(), 42.0);
         }},
        {"Int", 2.5, "3", {}},
        {"Big", std::string("-9000000000"), "-9000000000", {}},
        {"Word", std::int64_t(65535), "65535", {}},
        {"F", std::string("2.5"), "2.5", [](TField& f) { EXPECT_EQ(f.AsInteger(), 3); }},
        {"F", std::int64_t(7), "7", [](TField& f) { EXPECT_EQ(f.AsFloat(), 7.0); }},
        {"B", std::string("true"), "True", [](TField& f) { EXPECT_TRUE(f.AsBoolean()); }},
        {"B", std::string("FALSE"), "False", [](TField& f) { EXPECT_FALSE(f.AsBoolean()); }},
        {"D", std::string("2024-02-29"), "2024-02-29",
         [](TField& f) { EXPECT_EQ(f.AsFloat(), 45351.0); }},
        {"D", TDateTime{45351.75}, "2024-02-29",
         [](TField& f) { EXPECT_EQ(f.AsDateTime(), TDateTime{45351.0}); }},
        {"D", std::string("1899-12-29"), "1899-12-29",
         [](TField& f) { EXPECT_EQ(f.AsFloat(), -1.0); }},
        {"T", std::string("06:00"), "06:00:00", [](TField& f) { EXPECT_EQ(f.AsFloat(), 0.25); }},
        {"T", std::string("2024-02-29 13:45:30.250"), "13:45:30.250", {}},
        {"DT", std::string("2024-02-29 18:00:00"), "2024-02-29 18:00:00",
         [](TField& f) { EXPECT_EQ(f.AsFloat(), 45351.75); }},
        {"DT", 0.5, "1899-12-30 12:00:00", {}},
        {"Bytes", std::string("abcdef"), "abcd",
         [](TField& f) {
             EXPECT_EQ(f.AsBytes(), (TBytes{'a', 'b', 'c', 'd'}));
         }},
        {"Blob", std::string("rich text"), "rich text",
         [](TField& f) { EXPECT_EQ(f.AsBytes().size(), 9u); }},
    };
    for (const auto& c : cases) {
        // The index tells which alternative of TFieldValue was written, since several cases share
        // a field.
        SCOPED_TRACE(std::string(c.field) + " <- " + std::to_string(c.input.index()));
        TField& field = Field(c.field);
        // The cases share one row, so a later case for the same field overwrites the value of an
        // earlier one.
        field.SetValue(c.input);
        EXPECT_FALSE(field.IsNull());
        EXPECT_EQ(field.AsString(), c.asString);
        // An empty std::function tests as false; calling it would throw.
        if (c.check) {
            c.check(field);
        }
    }
}

// A value to write and the exact message that must refuse it.
struct RefusalCase {
    const char* field;
    TFieldValue input;
    const char* message;
};

TEST_F(FieldTest, RefusesValuesThatDoNotFit) {
    // Three kinds of refusal. Text may not parse: blanks are not trimmed, the decimal sign is a
    // point, 2023 has no 29 February and 24:00 is past the last hour. A number may be out of
    // range, such as 2147483648, one more than a 32-bit integer holds. Or the type may not convert
    // at all: an integer is no Boolean, although the text "true" is one.
    const std::vector<RefusalCase> cases = {
        {"Int", std::string("4x"), "'4x' is not a valid integer value"},
        {"Int", std::string(" 4"), "' 4' is not a valid integer value"},
        {"Int", std::int64_t(2147483648), "2147483648 is not a valid value for field 'Int'"},
        {"Small", std::int64_t(40000), "40000 is not a valid value for field 'Small'"},
        {"Word", std::int64_t(-1), "-1 is not a valid value for field 'Word'"},
        {"F", std::string("1,5"), "'1,5' is not a valid floating point value"},
        {"B", std::string("yes"), "'yes' is not a valid boolean value"},
        {"B", std::int64_t(1), "Cannot access field 'B' as type Boolean"},
        {"D", std::string("2023-02-29"), "'2023-02-29' is not a valid date and time"},
        {"T", std::string("24:00"), "'24:00' is not a valid date and time"},
        {"D", true, "Cannot access field 'D' as type DateTime"},
        {"Int", TBytes{1}, "Cannot access field 'Int' as type Integer"},
        {"Bytes", 1.5, "Cannot access field 'Bytes' as type Bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A copy taken before the attempt, to show that a refused value leaves the old one in
        // place.
        const TFieldValue before = Field(c.field).Value();
        ExpectDatabaseError([&] { Field(c.field).SetValue(c.input); }, c.message);
        EXPECT_EQ(Field(c.field).Value(), before);
    }
}

TEST_F(FieldTest, RefusesReadingAsAnUnrelatedType) {
    // The fields get values first, so the refusals below concern the type and not a blank.
    Field("B").SetAsBoolean(true);
    Field("D").SetAsString("2024-01-01");
    ExpectDatabaseError([&] { Field("B").AsInteger(); }, "Cannot access field 'B' as type Integer");
    ExpectDatabaseError([&] { Field("D").AsBoolean(); }, "Cannot access field 'D' as type Boolean");
    ExpectDatabaseError([&] { Field("B").AsDateTime(); },
                        "Cannot access field 'B' as type DateTime");
}

TEST_F(FieldTest, BlankValuesReadAsEmptyAndEmptyTextBlanks) {
    for (const char* name : {"S", "Int", "F", "B", "D", "Bytes", "Blob"}) {
        SCOPED_TRACE(name);
        TField& field = Field(name);
        EXPECT_TRUE(field.IsNull());
        EXPECT_EQ(field.AsString(), "");
        EXPECT_TRUE(IsBlank(field.Value()));
    }
    // A blank field reads as the zero value of the type asked for, so only IsNull tells a blank
    // from a stored 0.
    EXPECT_EQ(Field("Int").AsInteger(), 0);
    EXPECT_EQ(Field("F").AsFloat(), 0.0);
    EXPECT_FALSE(Field("B").AsBoolean());
    EXPECT_EQ(Field("D").AsDateTime(), TDateTime{});
    EXPECT_TRUE(Field("Bytes").AsBytes().empty());

    Field("Int").SetAsInteger(5);
    // Empty text blanks a number field; a string field, further down, stores it as a value that is
    // not null.
    Field("Int").SetAsString("");
    EXPECT_TRUE(Field("Int").IsNull());
    Field("S").SetAsString("x");
    Field("S").Clear();
    EXPECT_TRUE(Field("S").IsNull());
    Field("S").SetAsString("");
    EXPECT_FALSE(Field("S").IsNull());
}

TEST_F(FieldTest, WritesAreRefusedOutsideEditingAndOnReadOnlyFields) {
    Field("S").SetReadOnly(true);
    // The dataset is still in edit here, so the refusal is due to the read-only mark.
    ExpectDatabaseError([&] { Field("S").SetAsString("x"); }, "Field 'S' cannot be modified");
    // Back to browse. The fields written below are not read-only, so the state is what refuses
    // them.
    dataSet.Cancel();
    ExpectDatabaseError([&] { Field("Int").SetAsInteger(1); },
                        "Dataset not in edit or insert mode");
    ExpectDatabaseError([&] { Field("Blob").SetAsString("x"); },
                        "Dataset not in edit or insert mode");
}

TEST_F(FieldTest, ReadOnlyFieldMayStillBeFilledInAKey) {
    Field("S").SetReadOnly(true);
    dataSet.Cancel();
    // In key entry a write goes to the search key and not to the record, which is why the
    // read-only mark does not stop it.
    dataSet.SetKey();
    Field("S").SetAsString("key");
    EXPECT_EQ(dataSet.Key()[0], TFieldValue(std::string("key")));
}

TEST_F(FieldTest, ValidationSeesTheNewValueAndMayRefuseIt) {
    std::vector<TFieldValue> seen;
    // Runs after conversion and before the value is stored: the text "7" arrives as the integer 7,
    // which is what lets std::get read it as std::int64_t. An exception thrown here reaches the
    // caller and keeps the old value.
    Field("Int").OnValidate = [&](TField& field, const TFieldValue& value) {
        seen.push_back(value);
        if (std::get<std::int64_t>(value) < 0) {
            throw EDatabaseError(field.FieldName() + " must not be negative");
        }
    };
    int changes = 0;
    Field("Int").OnChange = [&](TField&) { ++changes; };
    Field("Int").SetAsString("7");
    ExpectDatabaseError([&] { Field("Int").SetAsInteger(-1); }, "Int must not be negative");
    EXPECT_EQ(Field("Int").AsInteger(), 7);
    EXPECT_EQ(seen, (std::vector<TFieldValue>{std::int64_t(7), std::int64_t(-1)}));
    // Only the 7 was stored; the refused -1 raised no OnChange.
    EXPECT_EQ(changes, 1);
}

TEST_F(FieldTest, BlobStreamsReadWriteAndSeek) {
    auto& blob = static_cast<TBlobField&>(Field("Blob"));
    {
        auto stream = blob.CreateStream(TBlobStreamMode::bmReadWrite);
        EXPECT_EQ(stream->Write("hello world", 11), 11);
        // Five back from the end of 11 bytes is position 6, so "there" overwrites "world".
        stream->Seek(-5, TSeekOrigin::soEnd);
        EXPECT_EQ(stream->Write("there", 5), 5);
        // The field does not take over the text while the stream is open, but when the stream is
        // destroyed at the end of this block.
        EXPECT_FALSE(blob.Modified());
    }
    EXPECT_TRUE(blob.Modified());
    EXPECT_TRUE(dataSet.Modified());
    EXPECT_EQ(blob.AsString(), "hello there");
    {
        auto stream = blob.CreateStream(TBlobStreamMode::bmRead);
        char text[8] = {};
        stream->Seek(6, TSeekOrigin::soBeginning);
        // Eight bytes are asked for, but only five are left after position 6. The read returns
        // that count and stops at 11.
        EXPECT_EQ(stream->Read(text, 8), 5);
        EXPECT_EQ(std::string(text, 5), "there");
        EXPECT_EQ(stream->Position(), 11);
    }
    // Opening for writing starts from nothing, and the temporary stream ends at once, which leaves
    // the field null.
    blob.CreateStream(TBlobStreamMode::bmWrite);
    EXPECT_TRUE(blob.IsNull());
}

TEST_F(FieldTest, BlobStreamsForWritingAreRefusedOnReadOnlyFieldsAndOutsideEditing) {
    auto& blob = static_cast<TBlobField&>(Field("Blob"));
    blob.SetReadOnly(true);
    ExpectDatabaseError([&] { blob.CreateStream(TBlobStreamMode::bmWrite); },
                        "Field 'Blob' cannot be modified");
    // A read-only field can still be read through a stream.
    EXPECT_NE(blob.CreateStream(TBlobStreamMode::bmRead), nullptr);
    // Lifts the mark, so that the next refusal comes from the state.
    blob.SetReadOnly(false);
    dataSet.Cancel();
    ExpectDatabaseError([&] { blob.CreateStream(TBlobStreamMode::bmReadWrite); },
                        "Dataset not in edit or insert mode");
}

TEST_F(FieldTest, BlobStreamWithoutARecordIsInert) {
    dataSet.Cancel();
    // Removes the only row; the field then has no record behind it.
    dataSet.Delete();
    auto& blob = static_cast<TBlobField&>(Field("Blob"));
    auto stream = blob.CreateStream(TBlobStreamMode::bmRead);
    char byte = 0;
    // Without a record the stream acts as an empty one instead of raising an error.
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(stream->Read(&byte, 1), 0);
    EXPECT_TRUE(blob.IsNull());
}

TEST_F(FieldTest, FailureAfterAStreamWroteGoesToTheExceptionHandler) {
    std::vector<std::string> reported;
    // The handler refers to the local list of messages, so the previous one must be put back
    // before this test ends.
    const auto previous = SetExceptionHandler([&](std::exception_ptr error) {
        try {
            // An exception_ptr cannot be read directly; throwing it again gives access to its
            // message.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    auto& blob = static_cast<TBlobField&>(Field("Blob"));
    blob.OnChange = [](TField&) { throw EDatabaseError("control refused the text"); };
    // The error from OnChange goes to the handler and not to the caller, and the text counts as
    // written all the same.
    EXPECT_NO_THROW(blob.SetAsString("text"));
    SetExceptionHandler(previous);
    EXPECT_EQ(reported, std::vector<std::string>{"control refused the text"});
    EXPECT_TRUE(blob.Modified());
}

TEST(FieldListTest, PersistentFieldsBindToDefinitionsAndOutliveClosing) {
    TMemoryDataSet dataSet({{"ID", ftAutoInc}, {"Title", ftString, 20}});
    dataSet.AddRow({std::int64_t(1), std::string("One")});
    // Bound by name without regard to case when the dataset opens; a fixed-length type is accepted
    // for a string definition.
    TField& title = dataSet.AddField("title", ftFixedChar, 20);
    EXPECT_EQ(title.FieldNo(), 0);
    dataSet.Open();
    // Once a field has been added by hand, no default ones are made, so ID has a definition but no
    // field.
    EXPECT_EQ(dataSet.FieldCount(), 1);
    EXPECT_EQ(title.FieldNo(), 2);
    EXPECT_EQ(&dataSet.FieldByName("TITLE"), &title);
    EXPECT_EQ(title.AsString(), "One");
    ExpectDatabaseError([&] { dataSet.AddField("ID", ftInteger); },
                        "Cannot perform this operation on an open dataset");
    dataSet.Close();
    EXPECT_EQ(dataSet.FieldCount(), 1);
    // The field object outlives closing, so the reference stays valid, but there is no record left
    // to read.
    EXPECT_TRUE(title.IsNull());
    ExpectDatabaseError([&] { title.SetAsString("x"); }, "Dataset not in edit or insert mode");
    ExpectDatabaseError([&] { dataSet.AddField("Title", ftString); },
                        "Duplicate field name 'Title'");
}

TEST(FieldListTest, DefaultFieldsFollowTheDefinitionsWhileOpen) {
    TMemoryDataSet dataSet({{"ID", ftAutoInc, 0, true}, {"Title", ftString, 20}});
    // Fills the definitions without opening the dataset and without making fields.
    dataSet.UpdateFieldDefs();
    EXPECT_EQ(dataSet.FieldDefs().Count(), 2);
    EXPECT_EQ(dataSet.FieldCount(), 0);
    dataSet.Open();
    // Stops the test on a wrong count, because the lines below fetch fields by position.
    ASSERT_EQ(dataSet.FieldCount(), 2);
    EXPECT_EQ(dataSet.Fields(0).FieldName(), "ID");
    EXPECT_TRUE(dataSet.Fields(0).Required());
    EXPECT_EQ(dataSet.Fields(1).Size(), 20);
    dataSet.Close();
    // Default fields go away on closing, so a reference to one must not be kept past Close, unlike
    // one to a field added by hand.
    EXPECT_EQ(dataSet.FieldCount(), 0);
}

TEST(FieldListTest, FieldsThatMatchNoDefinitionStopTheOpen) {
    struct Case {
        TFieldType type;
        const char* name;
        const char* message;
    };
    for (const auto& c : {Case{ftString, "Missing", "Field 'Missing' not found"},
                          Case{ftInteger, "Title", "Type mismatch for field 'Title'"}}) {
        TMemoryDataSet dataSet({{"Title", ftString, 20}});
        dataSet.AddField(c.name, c.type);
        ExpectDatabaseError([&] { dataSet.Open(); }, c.message);
        // A failed open leaves the dataset closed.
        EXPECT_FALSE(dataSet.Active());
    }
    // No field is added here, so the failure comes from making the default one.
    TMemoryDataSet unsupported({{"Nested", ftDataSet}});
    ExpectDatabaseError([&] { unsupported.Open(); },
                        "Field 'Nested' is of a type that has no field object");
    // The failed attempt leaves no fields behind.
    EXPECT_EQ(unsupported.FieldCount(), 0);
}

}  // namespace
}  // namespace qm::table::testing
