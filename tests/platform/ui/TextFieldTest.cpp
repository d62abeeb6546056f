#include "platform/ui/TextField.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ui;

namespace {

// Runs a space-separated script of what a user does at the keyboard:
// "<" and ">" move, "<<" and ">>" go to the start and the end, a leading "+"
// extends the selection, "all" selects all, "bs" and "del" delete, "copy",
// "cut", "paste", and anything in quotes is typed.
void run(TextField& field, const std::string& script)
{
    std::istringstream words(script);
    for (std::string word; words >> word;) {
        bool extend = word.size() > 1 && word[0] == '+';
        std::string step = extend ? word.substr(1) : word;
        if (step == "<")
            field.moveCaret(CaretMovement::Left, extend);
        else if (step == ">")
            field.moveCaret(CaretMovement::Right, extend);
        else if (step == "<<")
            field.moveCaret(CaretMovement::LineStart, extend);
        else if (step == ">>")
            field.moveCaret(CaretMovement::LineEnd, extend);
        else if (step == "all")
            field.performEditAction(EditAction::SelectAll);
        else if (step == "bs")
            field.deleteBackward();
        else if (step == "del")
            field.deleteForward();
        else if (step == "copy")
            field.performEditAction(EditAction::Copy);
        else if (step == "cut")
            field.performEditAction(EditAction::Cut);
        else if (step == "paste")
            field.performEditAction(EditAction::Paste);
        else if (step.size() >= 2 && step.front() == '"' && step.back() == '"')
            field.insertText(step.substr(1, step.size() - 2));
        else
            FAIL() << "unknown step " << step;
    }
}

struct EditCase {
    const char* start;
    const char* script;
    const char* text;
    TextRange selection;
    const char* pasteboard = "";
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << '"' << c.start << "\" then " << c.script;
}

class TextFieldEditing : public testing::TestWithParam<EditCase> {
protected:
    void SetUp() override { Pasteboard::generalPasteboard().setBackend(nullptr); }
    void TearDown() override { Pasteboard::generalPasteboard().setBackend(nullptr); }
};

TEST_P(TextFieldEditing, KeysEditAtTheCaretAndReplaceTheSelection)
{
    const auto& c = GetParam();
    auto field = std::make_shared<TextField>();
    field->setText(c.start);
    int changes = 0;
    field->addTarget([&](Control&) { ++changes; }, ControlEvents::EditingChanged);
    run(*field, c.script);
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(field->selectedRange(), c.selection) << field->selectedRange().start << ".." << field->selectedRange().end;
    EXPECT_EQ(Pasteboard::generalPasteboard().string().value_or(""), c.pasteboard);
    EXPECT_EQ(changes > 0, std::string(c.start) != c.text) << "a change of the text, and only that, is reported";
}

// Offsets are bytes: "é" takes two.
INSTANTIATE_TEST_SUITE_P(Cases, TextFieldEditing, testing::Values(
    EditCase{"Ada", "< < \"x\"", "Axda", {2, 2}},
    EditCase{"Ada", "<< \"L\" >> \"!\"", "LAda!", {5, 5}},
    EditCase{"Ada", "all \"Bo\"", "Bo", {2, 2}},
    EditCase{"Ada", "all bs", "", {0, 0}},
    EditCase{"Ada", "< bs", "Aa", {1, 1}},
    EditCase{"Ada", "<< del del", "a", {0, 0}},
    EditCase{"Ada", "+< +< \"o\"", "Ao", {2, 2}},
    EditCase{"Ada", "+<< <", "Ada", {0, 0}},
    EditCase{"Ada", "+<< >", "Ada", {3, 3}},
    EditCase{"Ada", "<< +> +> +<", "Ada", {0, 1}},
    EditCase{"café", "< < bs", "cfé", {1, 1}},
    EditCase{"café", "+< cut", "caf", {3, 3}, "é"},
    EditCase{"Ada Lovelace", "+< +< +< +< +< +< +< +< copy >> \"!\" paste", "Ada Lovelace!Lovelace", {21, 21}, "Lovelace"},
    EditCase{"Ada", "copy cut", "Ada", {3, 3}},
    EditCase{"", "< bs del >", "", {0, 0}}));

TEST(TextField, SecureFieldsGiveNothingToThePasteboard)
{
    Pasteboard::generalPasteboard().setBackend(nullptr);
    auto field = std::make_shared<TextField>();
    field->setSecureTextEntry(true);
    field->setText("sécret");
    field->performEditAction(EditAction::SelectAll);
    EXPECT_FALSE(field->canPerformEditAction(EditAction::Copy));
    EXPECT_FALSE(field->canPerformEditAction(EditAction::Cut));
    EXPECT_EQ(field->displayedText(), "••••••");
    EXPECT_EQ(field->displayedOffset(3), 6u) << "byte 3 follows two characters: two bullets of three bytes";
}

// The toolkit's estimate puts each character of a 10-point font 5.5 wide.
TEST(TextField, AClickPutsTheCaretAtTheNearestBoundaryAndTheTextScrollsWithTheCaret)
{
    orvanta::test::UiTestSupport ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto field = std::make_shared<TextField>();
    field->setFont(Font::systemFont(10));
    field->setFrame(Rect(0, 0, 12 + 5.5 * 6, 30));
    field->setText("abcdef");
    screen->view()->addSubview(field);

    struct Click { double x; std::size_t caret; };
    for (auto [x, caret] : {Click{0, 0}, Click{6 + 5.5 * 2 + 2, 2}, Click{6 + 5.5 * 2 + 3, 3}, Click{500, 6}}) {
        field->handleTap({x, 15});
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_EQ(field->selectedRange(), (TextRange{caret, caret})) << "click at " << x;
    }
    EXPECT_EQ(field->textScroll(), 0);
    field->insertText("gh");
    EXPECT_DOUBLE_EQ(field->textScroll(), 11) << "the caret after eight characters stays at the field's inner edge";
    field->moveCaret(CaretMovement::LineStart, false);
    EXPECT_EQ(field->textScroll(), 0);
}


// The mouse selects as on any desktop: a drag from where it began to where it
// ended, either way round, and a double click the word (or the run of spaces,
// or the mark) under it. Both go through the window, as the front-end sends them.
TEST(TextField, ADragSelectsBetweenItsEndsAndADoubleClickSelectsAWord)
{
    orvanta::test::UiTestSupport ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto field = std::make_shared<TextField>();
    field->setFont(Font::systemFont(10));
    field->setFrame(Rect(20, 100, 400, 30));
    field->setText("alpha beta, gamma  d\u00e9j\u00e0");
    screen->view()->addSubview(field);
    auto& window = *ui.window();
    // A window point just right of the boundary before the byte offset.
    auto at = [&](std::size_t offset, double right = 1) {
        return Point { 20 + TextField::kTextInset + TextMetrics::advance(field->text().substr(0, offset), field->font())
                + right,
            115 };
    };

    ASSERT_TRUE(window.selectsByDraggingAt(at(2)));
    EXPECT_TRUE(window.dragAt(at(2), at(8)));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->selectedRange(), (TextRange { 2, 8 }));
    EXPECT_EQ(field->caretOffset(), 8u);
    EXPECT_TRUE(window.dragAt(at(9), at(0)));
    EXPECT_EQ(field->selectedRange(), (TextRange { 0, 9 })) << "a drag leftwards";
    EXPECT_EQ(field->caretOffset(), 0u);
    field->insertText("X");
    EXPECT_EQ(field->text(), "Xa, gamma  d\u00e9j\u00e0") << "typing replaces what the drag selected";

    field->setText("alpha beta, gamma  d\u00e9j\u00e0");
    struct Case { std::size_t at; TextRange word; };
    for (auto c : { Case { 0, { 0, 5 } }, Case { 3, { 0, 5 } }, Case { 7, { 6, 10 } }, Case { 9, { 6, 10 } },
             Case { 10, { 10, 11 } }, Case { 11, { 11, 12 } }, Case { 12, { 12, 17 } }, Case { 18, { 17, 19 } },
             Case { 22, { 19, field->text().size() } } }) {
        window.tapAt(at(c.at));
        EXPECT_TRUE(window.doubleTapAt(at(c.at)));
        EXPECT_EQ(field->selectedRange(), c.word) << "double click at " << c.at;
    }
    window.tapAt(at(30, 40));
    window.doubleTapAt(at(30, 40));
    EXPECT_EQ(field->selectedRange(), (TextRange { 19, field->text().size() })) << "beyond the end, the last word";

    field->setSecureTextEntry(true);
    window.doubleTapAt(at(2));
    EXPECT_EQ(field->selectedRange(), (TextRange { 0, field->text().size() })) << "a secure field hides its words";
    field->setEnabled(false);
    EXPECT_FALSE(window.selectsByDraggingAt(at(2))) << "a disabled field leaves drags to what holds it";
}


// A wrapping field breaks between words at its width, grows to its lines, and
// its caret moves between the lines by up and down and by a click on a line.
TEST(TextField, AWrappingFieldShowsItsTextOnLinesTheCaretMovesBetween)
{
    orvanta::test::UiTestSupport ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto field = std::make_shared<TextField>();
    field->setFont(Font::systemFont(10));
    // Room for ten characters of the estimate (5.5 points each).
    field->setFrame(Rect(0, 0, 2 * TextField::kTextInset + 55.5, 30));
    field->setWrapsText(true);
    field->setText("one two three fourfivesixseven");
    screen->view()->addSubview(field);

    auto lines = field->lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (TextRange { 0, 8 })) << "\"one two \": the space stays with its line";
    EXPECT_EQ(lines[1], (TextRange { 8, 14 }));
    EXPECT_EQ(lines[2], (TextRange { 14, 24 })) << "a word wider than a line breaks inside";
    EXPECT_EQ(lines[3], (TextRange { 24, 30 }));
    EXPECT_EQ(field->sizeThatFits({}).height, 4 * field->lineHeight() + 2 * TextField::kTextInset);

    field->handleTap({ TextField::kTextInset + 2 * 5.5, TextField::kTextInset + 1.5 * field->lineHeight() });
    EXPECT_EQ(field->caretOffset(), 10u) << "a click on the second line";
    field->moveCaret(CaretMovement::Up, false);
    EXPECT_EQ(field->caretOffset(), 2u);
    field->moveCaret(CaretMovement::Up, true);
    EXPECT_EQ(field->selectedRange(), (TextRange { 0, 2 })) << "up from the first line goes to the start";
    field->moveCaret(CaretMovement::Down, false);
    field->moveCaret(CaretMovement::Down, false);
    EXPECT_EQ(field->caretOffset(), 14u);
    field->setWrapsText(false);
    EXPECT_EQ(field->lines().size(), 1u);
    EXPECT_FALSE(field->moveCaret(CaretMovement::Down, false)) << "one line has nowhere to go";
}

}  // namespace
