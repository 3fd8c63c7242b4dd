#include "island/transcript/markdown_inline.h"

#include <gtest/gtest.h>

namespace island::transcript {
namespace {

// The runs in a short written form: plain text as it is; styled text in brackets after its styles
// (b strong, i emphasis, c code, s strikethrough, and "->address" for a link).
std::string written(const InlineRuns& runs) {
    std::string out;
    for (const InlineRun& run : runs) {
        std::string styles = std::string(run.strong ? "b" : "") + (run.emphasis ? "i" : "") +
                             (run.code ? "c" : "") + (run.strikethrough ? "s" : "") +
                             (run.link.empty() ? "" : "->" + std::string(run.link));
        out += styles.empty() ? std::string(run.text) : styles + "[" + std::string(run.text) + "]";
    }
    return out;
}

struct Case {
    const char* text;
    const char* runs;
};

// Each case is read into a new object and into one that every case before it was read into: what an
// earlier text left there must not show.
void check(std::initializer_list<Case> cases) {
    InlineRuns reused;
    for (const Case& c : cases) {
        EXPECT_EQ(written(inlineMarkdown(c.text)), c.runs) << "text: " << c.text;
        inlineMarkdown(c.text, reused);
        EXPECT_EQ(written(reused), c.runs) << "text read into a used object: " << c.text;
    }
}

TEST(InlineMarkdown, PlainTextKeepsItsWhiteSpace) {
    check({
        {"", ""},
        {"plain  text\n  with lines\n\n", "plain  text\n  with lines\n\n"},
        {"# not a heading\n- not a list", "# not a heading\n- not a list"},
    });
    EXPECT_TRUE(inlineMarkdown("").empty());
}

TEST(InlineMarkdown, SyntaxIsFoundWhereverItFallsInLongPlainText) {
    // Plain text is crossed in blocks of bytes: each special character must be seen at every offset within
    // a block and at the tail that is shorter than one.
    for (const char* syntax : {"*i*", "_i_", "**b**", "`c`", "~~s~~", "[l](u)", "![m](u)", "<a:b>", "\\*"}) {
        std::string alone = written(inlineMarkdown(syntax));
        for (std::size_t before = 0; before < 40; ++before) {
            std::string text = std::string(before, 'x') + " " + syntax + " " + std::string(40 - before, 'y');
            EXPECT_EQ(written(inlineMarkdown(text)),
                      std::string(before, 'x') + " " + alone + " " + std::string(40 - before, 'y'))
                << text;
        }
    }
}

TEST(InlineMarkdown, Emphasis) {
    check({
        {"*one* and _two_", "i[one] and i[two]"},
        {"**bold** __too__", "b[bold] b[too]"},
        {"***both***", "bi[both]"},
        {"**a *b* c**", "b[a ]bi[b]b[ c]"},
        {"**a*", "*i[a]"},
        {"a * b * c", "a * b * c"},
        {"snake_case_name", "snake_case_name"},
        {"2*3*4", "2i[3]4"},
        {"*a\nb*", "i[a\nb]"},
        {"~~gone~~ ~also~", "s[gone] s[also]"},
        {"~~~not~~~", "~~~not~~~"},
        {"~one~~", "~one~~"},
        {"*unclosed", "*unclosed"},
    });
}

TEST(InlineMarkdown, Code) {
    check({
        {"use `make` now", "use c[make] now"},
        {"``a ` b``", "c[a ` b]"},
        {"` padded `", "c[padded]"},
        {"`*not emphasis*`", "c[*not emphasis*]"},
        {"`unclosed", "`unclosed"},
        {"``two` one", "``two` one"},
        {"`a\nb`", "c[a\nb]"},
        {"`\na\nb\n`", "c[a\nb]"},
        {"\\`not code`", "`not code`"},
    });
}

TEST(InlineMarkdown, RunsOfBackticksOfEveryLength) {
    // A run's length is counted a block of bytes at a time past its first few: code closes only at a run
    // of exactly its own length, wherever the run ends within a block.
    for (std::size_t n = 1; n <= 40; ++n) {
        std::string ticks(n, '`');
        EXPECT_EQ(written(inlineMarkdown("a " + ticks + "x" + ticks + " b")), "a c[x] b") << n;
        std::string longer = "a " + ticks + "x" + ticks + "`";
        EXPECT_EQ(written(inlineMarkdown(longer)), longer) << n;
    }
}

TEST(InlineMarkdown, Links) {
    check({
        {"see [the docs](https://x.y/docs) now", "see ->https://x.y/docs[the docs] now"},
        {"[**bold** link](u)", "b->u[bold]->u[ link]"},
        {"[a](u \"title\")", "->u[a]"},
        {"[a](<with space>)", "->with space[a]"},
        {"[wiki](https://w.org/Foo_(bar))", "->https://w.org/Foo_(bar)[wiki]"},
        {"[a](b(c)", "[a](b(c)"},
        {"[a] (u)", "[a] (u)"},
        {"[a](u v)", "[a](u v)"},
        {"[outer [inner](i)](o)", "[outer ->i[inner]](o)"},
        {"![cat](cat.png)", "->cat.png[cat]"},
        {"[a](\\(x\\))", "->(x)[a]"},
        {"<https://x.y/z> and <notalink>", "->https://x.y/z[https://x.y/z] and <notalink>"},
        {"*[a*](u)", "*->u[a*]"},
        {"]unopened [", "]unopened ["},
    });
}

TEST(InlineMarkdown, LinksSideBySideAndInsideImages) {
    // Links that follow one another keep their own addresses, and neighbours with one address join; a link
    // inside an image's description wins over the image for its own text.
    check({
        {"[a](u)[b](v)<cd:e>", "->u[a]->v[b]->cd:e[cd:e]"},
        {"<ab:c>[d](ab:c)", "->ab:c[ab:cd]"},
        {"[a](u) [b](u)", "->u[a] ->u[b]"},
        {"![a [b](u) c](i.png)", "->i.png[a ]->u[b]->i.png[ c]"},
        {"![*x [y](u)*](i) z", "i->i[x ]i->u[y] z"},
        {"![a [b](u) c](i.png) [d](v)", "->i.png[a ]->u[b]->i.png[ c] ->v[d]"},
    });
}

TEST(InlineMarkdown, Escapes) {
    check({
        {"\\*not\\* \\[x\\]", "*not* [x]"},
        {"a\\b", "a\\b"},
        {"trailing\\", "trailing\\"},
        // Rewritten code and addresses first, then pieces joined after them: the joins must not move what
        // the earlier runs view.
        {"`p\nq` \\*[a](u\\)) \\*", "c[p\nq] *->u)[a] *"},
        {"a\\*b\\*c\\*d `x\ny` e\\_f [l\\*](u\\_v) g\\!", "a*b*c*d c[x\ny] e_f ->u_v[l*] g!"},
    });
}

TEST(InlineMarkdown, RunsViewTheTextOrTheirOwnCopy) {
    // Runs the text holds as they are view it; rewritten ones live in the runs' buffer, which a move keeps.
    std::string text = "keep **this** [a](u\\_v) a\\*b `x\ny`";
    InlineRuns runs = inlineMarkdown(text);
    InlineRuns moved = std::move(runs);
    EXPECT_EQ(written(moved), "keep b[this] ->u_v[a] a*b c[x\ny]");
    auto inText = [&](std::string_view view) {
        return view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size();
    };
    ASSERT_EQ(moved.size(), 6u);
    EXPECT_TRUE(inText(moved[0].text) && inText(moved[1].text) && inText(moved[3].text) &&
                inText(moved[5].text));
    EXPECT_FALSE(inText(moved[3].link) || inText(moved[4].text));
    text.assign(text.size(), '-');  // the text changes; the copies do not
    EXPECT_EQ(moved[3].link, "u_v");
    EXPECT_EQ(moved[4].text, " a*b ");
}

TEST(InlineMarkdown, LinksAndCodeReadTheSameAfterHostileText) {
    // Past a hostile prefix the reader looks links and code up in tables instead of scanning ahead; the
    // result must not change.
    std::string links, ticks;
    while (links.size() < 100000) links += "[a](";
    // Runs of backticks of lengths that never close each search the rest of the text.
    for (std::size_t length = 5; ticks.size() < 100000; ++length) ticks += std::string(length, '`') + " ";
    for (const char* tail : {" [wiki](https://w.org/Foo_(bar)) [no](a(b) [x](\\(y\\)) end",
                             " `one` ``two ` three`` ` and `` unclosed"}) {
        std::string expected = written(inlineMarkdown(tail));
        for (const std::string& prefix : {links, ticks}) {
            std::string all = written(inlineMarkdown(prefix + tail));
            ASSERT_GE(all.size(), expected.size());
            EXPECT_EQ(all.substr(all.size() - expected.size()), expected) << tail;
        }
    }
}

TEST(InlineMarkdown, PathologicalInputsStayLinear) {
    // Inputs that make naive readers quadratic. Each must finish (CTest's time-out); the fuzzer and the
    // benchmark look further.
    const std::size_t size = 1 << 20;
    std::vector<std::string> inputs{std::string(size, '*'), std::string(size, '['), std::string(size, '`'),
                                    std::string(size, '_'), std::string(size, '~'), std::string(size, '<')};
    auto repeat = [&](std::string_view piece) {
        std::string out;
        while (out.size() < size) out += piece;
        return out;
    };
    for (const char* piece : {"*a ", "**a ", "*a_ ", "[a](", "[](((", "[a](b ", "[a](b \"", "` ``", "a*b",
                              "![[", "~a ~~b ", "](", "<a:"})
        inputs.push_back(repeat(piece));
    for (const std::string& input : inputs) {
        auto runs = inlineMarkdown(input);
        std::size_t length = 0;
        for (const auto& run : runs) length += run.text.size();
        EXPECT_LE(length, input.size()) << input.substr(0, 8);
    }
}

}  // namespace
}  // namespace island::transcript
