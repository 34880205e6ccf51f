/*
 * Checks that the article controls of the main form and the current record of TableMain stay in
 * step. The fixture starts the form with one topic, and the tests then work from both ends: they
 * change the table and look at the controls, or send keys and clicks to the controls and read the
 * fields back. Message boxes and opened addresses go through `prompts`, which takes answers queued
 * beforehand and records what was shown, so an answer has to be pushed before the click that needs
 * it.
 */
#include <QSignalSpy>
#include <QTextBlock>
#include <QToolButton>

#include "app/db_edit.h"
#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/link_label.h"
#include "app/web_address.h"
#include "main_form_fixture.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"
#include "table/field.h"

namespace qm::app {
namespace {

using testing::MainFormFixture;
using testing::TypeText;

class ArticleControls : public MainFormFixture {
protected:
    void SetUp() override {
        Start();
        // An article needs a topic to belong to, so the tests start with one in place; the
        // articles they add get "Travel" as their Category.
        Core().AddTopic("Travel");
        Settle();
    }

    // Gives the bytes of the current record's field, in the document's code page and not in UTF-8:
    // a euro sign comes back as the single byte 0x80.
    std::string Field(const char* name) { return Core().TableMain.FieldByName(name).AsString(); }

    // Reads the stored RTF of the current article through a blob stream. The string is sized from
    // the stream first, because Read fills an existing buffer.
    std::string Body() {
        auto& item = static_cast<table::TBlobField&>(Core().TableMain.FieldByName("Item"));
        const auto stream = item.CreateStream(table::TBlobStreamMode::bmRead);
        std::string body(std::size_t(stream->Size()), '\0');
        stream->Read(body.data(), std::int32_t(body.size()));
        return body;
    }

    // Writes straight to the fields, past the edit controls, so a test can store any address
    // without typing it. The ASSERT leaves just this helper when it fails; the calling test goes
    // on.
    void AddArticle(const std::string& title, const std::string& url) {
        ASSERT_TRUE(Core().AddArticle());
        Core().TableMain.FieldByName("Title").SetAsString(title);
        Core().TableMain.FieldByName("SourceURL").SetAsString(url);
        Core().TableMain.Post();
        Settle();
    }

    bool ArticleControlsEditable() {
        return !form->EditTitle->isReadOnly() && !form->RichEdit->isReadOnly() &&
               form->SpdBold->isEnabled() && form->SpdItal->isEnabled() &&
               form->SpdUL->isEnabled() && form->SpdEdit->isEnabled() &&
               !form->EditSrc->isReadOnly() && !form->EditURL->isReadOnly();
    }

    // Not the negation of ArticleControlsEditable: if some controls are open and others locked,
    // both return false, so a test that expects either one catches a half-switched form.
    bool ArticleControlsReadOnly() {
        return form->EditTitle->isReadOnly() && form->RichEdit->isReadOnly() &&
               !form->SpdBold->isEnabled() && !form->SpdItal->isEnabled() &&
               !form->SpdUL->isEnabled() && !form->SpdEdit->isEnabled() &&
               form->EditSrc->isReadOnly() && form->EditURL->isReadOnly();
    }
};

TEST_F(ArticleControls, AreReadOnlyUntilTheArticleIsEdited) {
    EXPECT_TRUE(ArticleControlsReadOnly());
    AddArticle("Islands", "");
    EXPECT_TRUE(ArticleControlsReadOnly());
    EXPECT_FALSE(form->Nav->isEnabled()) << "the post disabled it";

    // Keys are sent to the locked controls on purpose. Both the field and the shown text are
    // compared afterwards, since a control could change its display without reaching the table.
    QTest::keyClicks(form->EditTitle, "typed while read-only");
    form->RichEdit->setFocus();
    QTest::keyClicks(form->RichEdit->viewport(), "ignored");
    EXPECT_EQ(Field("Title"), "Islands");
    EXPECT_EQ(form->EditTitle->text(), "Islands");
    EXPECT_TRUE(form->RichEdit->toPlainText().isEmpty());

    Core().TableMain.Edit();
    EXPECT_TRUE(ArticleControlsEditable());
    EXPECT_TRUE(form->Nav->isEnabled());
    Core().TableMain.Cancel();
    EXPECT_TRUE(ArticleControlsReadOnly());
    EXPECT_FALSE(form->Nav->isEnabled());
    Core().TableMain.First();
    EXPECT_TRUE(form->Nav->isEnabled()) << "a move with an article present enables it";
}

TEST_F(ArticleControls, TypingReachesTheFields) {
    ASSERT_TRUE(Core().AddArticle());
    EXPECT_TRUE(ArticleControlsEditable());
    QTest::keyClicks(form->EditTitle, "Islands of the Aegean");
    QTest::keyClicks(form->EditSrc, "Atlas");
    QTest::keyClicks(form->EditURL, "http://atlas.example/islands");
    form->RichEdit->setFocus();
    TypeText(form->RichEdit, QStringLiteral("Caf\u00e9 body"));
    // The title is already in the field before Post, while the record is still being edited; the
    // same check after Post shows that it was kept.
    EXPECT_EQ(Field("Title"), "Islands of the Aegean");
    Core().TableMain.Post();
    Settle();
    EXPECT_EQ(Field("Title"), "Islands of the Aegean");
    EXPECT_EQ(Field("Source"), "Atlas");
    EXPECT_EQ(Field("SourceURL"), "http://atlas.example/islands");
    EXPECT_EQ(Field("Category"), "Travel");
    EXPECT_EQ(richtext::RenderPlainText(richtext::ReadRtf(Body())), "Caf\u00e9 body\n");
    // The bytes in the blob have to equal what the editor reports as its body, not just render to
    // the same plain text.
    EXPECT_EQ(Body(), form->RichEdit->ShownBody());
}

TEST_F(ArticleControls, EditsRefuseWhatADocumentCannotStoreAndHoldTheFieldsSize) {
    ASSERT_TRUE(Core().AddArticle());
    QSignalSpy refused(form->EditTitle, &TDBEdit::characterRefused);
    QTest::keyClicks(form->EditTitle, "ab");
    // One character outside the code page and one inside it. The first is dropped and reported
    // once through characterRefused, the second is stored as byte 0x80, so "ab" grows by one
    // character and not by two.
    TypeText(form->EditTitle, QStringLiteral("\u4e2d\u20ac"));
    EXPECT_EQ(form->EditTitle->text(), "ab\u20ac") << "the euro sign is in the code page";
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), "\u4e2d");
    EXPECT_EQ(Field("Title"), "ab\x80");
    // 120 characters are typed and the field ends up with the first 100; the rest are dropped at
    // the control.
    QTest::keyClicks(form->EditSrc, QString(120, QChar('s')));
    EXPECT_EQ(Field("Source"), std::string(100, 's'));
}

TEST_F(ArticleControls, LinkLabelOpensOnlyWebFtpAndMailAddresses) {
    // The titles are lettered so that the order by title and the order of adding agree. The steps
    // with First and Next below rely on visiting them in this order.
    AddArticle("a none", "");
    AddArticle("b web", "http://atlas.example/a?b=1");
    AddArticle("c file", "file:///etc/passwd");
    AddArticle("d script", "javascript:alert(1)");
    AddArticle("e mail", "mailto:someone@example.org");
    Core().TableMain.First();
    EXPECT_FALSE(form->URLLabel->isEnabled());

    Core().TableMain.Next();
    ASSERT_TRUE(form->URLLabel->isEnabled());
    QTest::mouseClick(form->URLLabel, Qt::LeftButton);
    ASSERT_EQ(prompts.OpenedUrls.size(), 1u);
    EXPECT_EQ(prompts.OpenedUrls[0].toString(), "http://atlas.example/a?b=1");

    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)"}) {
        Core().TableMain.Next();
        prompts.MessageAnswers.push_back(QMessageBox::Ok);
        QTest::mouseClick(form->URLLabel, Qt::LeftButton);
        ASSERT_FALSE(prompts.Messages.empty());
        EXPECT_EQ(prompts.Messages.back().Text, RefusedAddressMessage(refused));
        EXPECT_EQ(prompts.Messages.back().Kind, TMessageKind::Warning);
    }
    Core().TableMain.Next();
    QTest::mouseClick(form->URLLabel, Qt::LeftButton);
    // Two opened addresses are the web one and the mail one, and two messages are the two
    // refusals. The counts therefore also show that the refused addresses were not opened.
    EXPECT_EQ(prompts.OpenedUrls.size(), 2u);
    EXPECT_EQ(prompts.Messages.size(), 2u);
}

TEST_F(ArticleControls, NavigatorWalksTheTopicsArticlesAndAsksBeforeDeleting) {
    AddArticle("a", "");
    AddArticle("b", "");
    Core().TableMain.First();
    TDBNavigator& nav = *form->Nav;
    EXPECT_FALSE(nav.Button(TDBNavigator::nbFirst)->isEnabled());
    QTest::mouseClick(nav.Button(TDBNavigator::nbNext), Qt::LeftButton);
    EXPECT_EQ(Field("Title"), "b");
    // The second click tries to move past the last article: the title stays "b", and Next is then
    // found disabled while Prior is enabled.
    QTest::mouseClick(nav.Button(TDBNavigator::nbNext), Qt::LeftButton);
    EXPECT_EQ(Field("Title"), "b");
    EXPECT_FALSE(nav.Button(TDBNavigator::nbNext)->isEnabled()) << "past the last";
    EXPECT_TRUE(nav.Button(TDBNavigator::nbPrior)->isEnabled());

    prompts.MessageAnswers.push_back(QMessageBox::Cancel);
    QTest::mouseClick(nav.Button(TDBNavigator::nbDelete), Qt::LeftButton);
    EXPECT_EQ(Core().TableMain.RecordCount(), 2);
    EXPECT_EQ(prompts.Messages.back().Text, "Delete record?");
    EXPECT_EQ(prompts.Messages.back().Buttons, QMessageBox::Ok | QMessageBox::Cancel);
    prompts.MessageAnswers.push_back(QMessageBox::Ok);
    // This deletes "b", the current article, which leaves "a" as the one the edit below changes to
    // "a more".
    QTest::mouseClick(nav.Button(TDBNavigator::nbDelete), Qt::LeftButton);
    EXPECT_EQ(Core().TableMain.RecordCount(), 1);

    QTest::mouseClick(nav.Button(TDBNavigator::nbEdit), Qt::LeftButton);
    EXPECT_TRUE(ArticleControlsEditable());
    QTest::keyClicks(form->EditTitle, " more");
    QTest::mouseClick(nav.Button(TDBNavigator::nbPost), Qt::LeftButton);
    EXPECT_EQ(Field("Title"), "a more");
    EXPECT_TRUE(ArticleControlsReadOnly());
}

}  // namespace
}  // namespace qm::app
