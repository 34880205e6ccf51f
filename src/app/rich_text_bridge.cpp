#include "app/rich_text_bridge.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cmath>

namespace qm::app {
namespace {

constexpr double kTwipsPerPixel = 15.0;

double Pixels(int twips) {
    return twips / kTwipsPerPixel;
}

int Twips(double pixels) {
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

Qt::Alignment QtAlignment(richtext::Alignment alignment) {
    switch (alignment) {
        case richtext::Alignment::kLeft:
            break;
        case richtext::Alignment::kCentre:
            return Qt::AlignHCenter;
        case richtext::Alignment::kRight:
            return Qt::AlignRight;
        case richtext::Alignment::kJustify:
            return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

richtext::Alignment ModelAlignment(Qt::Alignment alignment) {
    switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
        case Qt::AlignHCenter:
            return richtext::Alignment::kCentre;
        case Qt::AlignRight:
            return richtext::Alignment::kRight;
        case Qt::AlignJustify:
            return richtext::Alignment::kJustify;
        default:
            return richtext::Alignment::kLeft;
    }
}

QTextBlockFormat BlockFormat(const richtext::ParagraphFormat& format) {
    QTextBlockFormat block;
    block.setAlignment(QtAlignment(format.alignment));
    block.setLeftMargin(Pixels(format.left_indent));
    block.setTextIndent(Pixels(format.first_line_indent));
    block.setRightMargin(Pixels(format.right_indent));
    block.setTopMargin(Pixels(format.space_before));
    block.setBottomMargin(Pixels(format.space_after));
    QList<QTextOption::Tab> tabs;
    for (const int stop : format.tab_stops)
        tabs.append(QTextOption::Tab(Pixels(stop), QTextOption::LeftTab));
    block.setTabPositions(tabs);
    return block;
}

richtext::ParagraphFormat ParagraphFormat(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    richtext::ParagraphFormat paragraph;
    paragraph.alignment = ModelAlignment(format.alignment());
    paragraph.left_indent = Twips(format.leftMargin());
    paragraph.first_line_indent = Twips(format.textIndent());
    paragraph.right_indent = Twips(format.rightMargin());
    paragraph.space_before = Twips(format.topMargin());
    paragraph.space_after = Twips(format.bottomMargin());
    for (const QTextOption::Tab& tab : format.tabPositions())
        paragraph.tab_stops.push_back(Twips(tab.position));
    if (const QTextList* list = block.textList()) {
        const QTextListFormat::Style style = list->format().style();
        paragraph.list = style == QTextListFormat::ListDisc ||
                                 style == QTextListFormat::ListCircle ||
                                 style == QTextListFormat::ListSquare
                             ? richtext::ListKind::kBullet
                             : richtext::ListKind::kNumbered;
    }
    return paragraph;
}

QTextListFormat ListFormat(richtext::ListKind kind) {
    QTextListFormat format;
    format.setStyle(kind == richtext::ListKind::kBullet ? QTextListFormat::ListDisc
                                                        : QTextListFormat::ListDecimal);
    // The paragraph's own indents place the text, as they do in the model.
    format.setIndent(0);
    return format;
}

QTextCharFormat CharFormat(const richtext::Run& run) {
    const richtext::CharacterFormat& format = run.format;
    QTextCharFormat chars;
    chars.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    chars.setFontItalic(format.italic);
    chars.setFontUnderline(format.underline);
    chars.setFontStrikeOut(format.strike);
    if (!format.font.empty())
        chars.setFontFamilies({QString::fromStdString(format.font)});
    chars.setFontPointSize(format.size / 2.0);
    if (format.colour)
        chars.setForeground(QColor(format.colour->red, format.colour->green, format.colour->blue));
    if (run.link && !run.link->empty()) {
        chars.setAnchor(true);
        chars.setAnchorHref(QString::fromStdString(*run.link));
    }
    return chars;
}

richtext::CharacterFormat CharacterFormat(const QTextCharFormat& chars, int defaultSize) {
    richtext::CharacterFormat format;
    format.bold = chars.fontWeight() >= QFont::DemiBold;
    format.italic = chars.fontItalic();
    format.underline = chars.fontUnderline();
    format.strike = chars.fontStrikeOut();
    if (chars.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = chars.fontFamilies().toStringList();
        if (!families.isEmpty())
            format.font = families.front().toStdString();
    }
    format.size = chars.hasProperty(QTextFormat::FontPointSize)
                      ? static_cast<int>(std::lround(chars.fontPointSize() * 2))
                      : defaultSize;
    if (chars.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor colour = chars.foreground().color();
        format.colour = richtext::Colour{static_cast<std::uint8_t>(colour.red()),
                                         static_cast<std::uint8_t>(colour.green()),
                                         static_cast<std::uint8_t>(colour.blue())};
    }
    return format;
}

// A line break inside a paragraph is '\n' in the model and the line
// separator in Qt.
QString QtText(const std::string& text) {
    QString qt = QString::fromStdString(text);
    qt.replace(QChar('\n'), QChar(QChar::LineSeparator));
    return qt;
}

std::string ModelText(QString text) {
    text.replace(QChar(QChar::LineSeparator), QChar('\n'));
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    return text.toStdString();
}

int DefaultSize(const QTextDocument& document) {
    const double points = document.defaultFont().pointSizeF();
    return points > 0 ? static_cast<int>(std::lround(points * 2)) : richtext::kDefaultFontSize;
}

}  // namespace

void ToTextDocument(const richtext::Document& document, QTextDocument& target) {
    target.clear();
    QTextCursor cursor(&target);
    QTextList* list = nullptr;
    richtext::ListKind listKind = richtext::ListKind::kNone;
    bool first = true;
    for (const richtext::Paragraph& paragraph : document.paragraphs) {
        const QTextBlockFormat format = BlockFormat(paragraph.format);
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format, QTextCharFormat());
        first = false;
        // Consecutive paragraphs of one list kind make one list, so that
        // numbering runs on through them.
        if (paragraph.format.list == richtext::ListKind::kNone) {
            list = nullptr;
        } else if (list && listKind == paragraph.format.list) {
            list->add(cursor.block());
        } else {
            list = cursor.createList(ListFormat(paragraph.format.list));
        }
        listKind = paragraph.format.list;
        for (const richtext::Run& run : paragraph.runs)
            cursor.insertText(QtText(run.text), CharFormat(run));
    }
}

richtext::Document FromTextDocument(const QTextDocument& source) {
    const int defaultSize = DefaultSize(source);
    richtext::Document document;
    for (QTextBlock block = source.begin(); block != source.end(); block = block.next()) {
        richtext::Paragraph& paragraph = document.paragraphs.emplace_back();
        paragraph.format = ParagraphFormat(block);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            richtext::Run run;
            run.text = ModelText(part.text());
            if (run.text.empty())
                continue;
            const QTextCharFormat chars = part.charFormat();
            run.format = CharacterFormat(chars, defaultSize);
            if (chars.isAnchor() && !chars.anchorHref().isEmpty())
                run.link = chars.anchorHref().toStdString();
            // Qt may split text of one look into several fragments.
            if (!paragraph.runs.empty() && paragraph.runs.back().format == run.format &&
                paragraph.runs.back().link == run.link)
                paragraph.runs.back().text += run.text;
            else
                paragraph.runs.push_back(std::move(run));
        }
    }
    return document;
}

}  // namespace qm::app
