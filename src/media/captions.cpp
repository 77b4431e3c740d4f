/*
 * Carries subtitle text all the way to caption layers in the project. The text is split into
 * blocks at blank lines, and each block becomes a cleaned cue or is counted as skipped. The cues
 * are then cut into pieces along the frames' own times, and each piece becomes a layer that hides
 * and shows itself at its times. The pieces of a frame are gathered in one group on top of it. The
 * project is built as a changed copy and reaches the store in a single step.
 */
#include "media/captions.h"

#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/arrange.h"
#include "document/factories.h"
#include "document/text_layout.h"
#include "text/font_engine.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tovasco::engine {

using model::Layer;
using model::LayerPtr;

namespace {

double roundHalfUp(double v) { return base::roundHalfUp(v); }

// Takes the ASCII digits 0 to 9 and refuses an empty string, so the number conversions that follow
// get plain digits.
bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool isBlank(const QString& line) { return line.trimmed().isEmpty(); }

// Groups 1 to 4 are the start's hours, minutes, seconds and fraction, and 5 to 8 those of the end.
// The hours may be absent, and comma and dot both work, which covers SRT and WebVTT. The pattern
// isn't tied to the end of the line, so WebVTT settings after the end time are ignored.
const QRegularExpression& timingPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(\d+):)?(\d{1,2}):(\d{1,2})[,.](\d{1,3})\s*-->\s*(?:(\d+):)?(\d{1,2}):(\d{1,2})[,.](\d{1,3}))"));
    return re;
}

// Keeps absent hours apart from hours that were written; captionTimeMs counts absent ones as 0.
std::optional<QString> captured(const QRegularExpressionMatch& m, int group) {
    if (!m.hasCaptured(group) || m.capturedLength(group) == 0) return std::nullopt;
    return m.captured(group);
}

// Reads one block; true when it gave a cue, false when it was unreadable, and
// nothing when it is skipped silently.
std::optional<bool> readBlock(const QString& block, bool vtt, std::vector<CaptionCue>& cues) {
    QStringList lines = block.split(u'\n');
    // Text that begins with a line feed leaves a blank first line here, which would push the
    // timing line out of the two places accepted below.
    if (!lines.isEmpty() && isBlank(lines.front())) lines.removeFirst();
    // Also true for an empty list, so the lines.front() below has a line to read.
    if (std::all_of(lines.begin(), lines.end(), isBlank)) return std::nullopt;
    if (vtt) {
        // These WebVTT blocks hold no cue, so they must not count as skipped. In an SRT file the
        // same words get no such treatment.
        static const QRegularExpression header(QStringLiteral(R"(^(?:WEBVTT|(?:NOTE|STYLE|REGION)(?:\s|$)))"));
        if (header.match(lines.front().trimmed()).hasMatch()) return std::nullopt;
    }
    qsizetype timing = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QStringLiteral("-->"))) {
            timing = i;
            break;
        }
    }
    // The timing is the first line, or the second after a cue number or identifier; further down
    // the block counts as unreadable.
    if (timing < 0 || timing > 1) return false;
    const QRegularExpressionMatch m = timingPattern().match(lines[timing]);
    if (!m.hasMatch()) return false;
    const auto start = captionTimeMs(captured(m, 1), m.captured(2), m.captured(3), m.captured(4));
    const auto end = captionTimeMs(captured(m, 5), m.captured(6), m.captured(7), m.captured(8));
    // A cue that ends when it starts is refused too, since it would never be visible.
    if (!start || !end || *end <= *start) return false;
    const QString text = cleanCaptionText(lines.mid(timing + 1).join(u'\n'));
    if (text.isEmpty()) return false;
    cues.push_back(CaptionCue{*start, *end, text});
    return true;
}

QString collapsed(const QString& text) { return text.simplified(); }

// A switch without duration: the value jumps from the opposite state to `show` at `atMs`, a time
// within the frame.
model::AnimationBlock hideShowBlock(double atMs, bool show) {
    model::AnimationBlock block;
    block.id = model::createId();
    block.property = QStringLiteral("hideShow");
    block.from = model::AnimationValue::absolute(model::Json(!show));
    block.to = model::AnimationValue::absolute(model::Json(show));
    block.startMs = atMs;
    block.durationMs = 0;
    block.easing = model::Easing::preset(QStringLiteral("linear"));
    return block;
}

// Cuts the text at 28 characters and adds an ellipsis only when something was cut. Line feeds
// become spaces first, so the name stays on one line.
QString captionName(int number, const QString& text) {
    const QString flat = collapsed(text);
    QString name = QStringLiteral("Caption %1: ").arg(number) + flat.left(28);
    if (flat.size() > 28) name += QStringLiteral("…");
    return name;
}

// Type and name are the sole marks of an import's group, so a renamed group survives a later
// replacement. The name must stay the same as the one applyCaptions gives.
bool isCaptionsGroup(const LayerPtr& layer) {
    return layer->type == model::LayerType::Group && layer->name == QStringLiteral("Captions");
}

}  // namespace

std::optional<double> captionTimeMs(const std::optional<QString>& hours, const QString& minutes,
                                    const QString& seconds, const QString& fraction) {
    if ((hours && !allDigits(*hours)) || !allDigits(minutes) || !allDigits(seconds) || !allDigits(fraction) ||
        fraction.size() > 3)
        return std::nullopt;
    const double h = hours ? hours->toDouble() : 0;
    const int m = minutes.toInt();
    const int s = seconds.toInt();
    if (m > 59 || s > 59) return std::nullopt;
    // Reads the fraction as decimals, not as a count of ms: "5" becomes 500 and "05" becomes 50.
    const int f = (fraction + QStringLiteral("00")).left(3).toInt();
    // For 01:02:03,5 this is ((60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
    return ((h * 60 + m) * 60 + s) * 1000 + f;
}

QString cleanCaptionText(const QString& text) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression overrides(QStringLiteral(R"(\{\\[^}]*\})"));
    QString t = text;
    // Tags go before the entities are decoded, so an escaped "&lt;b&gt;" ends up as the visible
    // text "<b>" instead of vanishing as a tag.
    t.remove(tags);
    t.remove(overrides);
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    QStringList out;
    for (const QString& line : t.split(u'\n')) {
        const QString c = collapsed(line);
        if (!c.isEmpty()) out << c;
    }
    return out.join(u'\n');
}

CaptionParseResult parseCaptions(const QString& input) {
    CaptionParseResult result;
    QString text = input;
    // A byte order mark left in place would stand before WEBVTT or the first cue number and hide
    // the format from the test below.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // Pairs first: turning each lone carriage return into a line feed before this would make two
    // of every Windows line end, and so a blank line that splits blocks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    static const QRegularExpression vttStart(QStringLiteral(R"(^\s*WEBVTT)"));
    const bool vtt = vttStart.match(text).hasMatch();
    result.format = vtt ? QStringLiteral("vtt") : QStringLiteral("srt");
    // A line of only spaces or tabs ends a block just as an empty one does.
    static const QRegularExpression separator(QStringLiteral("\n[ \t]*\n+"));
    for (const QString& block : text.split(separator)) {
        const std::optional<bool> read = readBlock(block, vtt, result.cues);
        if (read && !*read) ++result.skipped;
    }
    // Stable, so cues with the same start and end keep their order in the file.
    std::stable_sort(result.cues.begin(), result.cues.end(), [](const CaptionCue& a, const CaptionCue& b) {
        return a.startMs != b.startMs ? a.startMs < b.startMs : a.endMs < b.endMs;
    });
    return result;
}

// Fills each line greedily. At 12 characters "one two three four" gives "one two" and "three
// four", because "one two three" would need 13.
QString wrapCaptionText(const QString& text, double maxChars) {
    const qsizetype n = static_cast<qsizetype>(std::max(8.0, roundHalfUp(maxChars)));
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        QString current;
        bool started = false;
        for (const QString& word : line.split(u' ')) {
            // The flag marks the first word of a line; an empty `current` couldn't, since an empty
            // line also gives one empty word.
            if (!started) {
                current = word;
                started = true;
            } else if (current.size() + 1 + word.size() <= n) {
                current += u' ' + word;
            } else {
                out << current;
                current = word;
            }
        }
        out << current;
    }
    return out.join(u'\n');
}

CaptionPlacements placeCaptions(const model::Project& project, const std::vector<CaptionCue>& cues) {
    CaptionPlacements result;
    const std::vector<model::FrameSpan> spans = model::frameSpans(project);
    const double end = spans.empty() ? 0 : spans.back().endMs;
    for (const CaptionCue& cue : cues) {
        // Only the cue's start decides this. A cue that starts earlier but yields no piece is
        // missing from both the placements and this count.
        if (cue.startMs >= end) {
            ++result.outside;
            continue;
        }
        for (const model::FrameSpan& span : spans) {
            // With a frame starting at 4000, an incoming transition of 500 and a cue from 4200 to
            // 6000, the piece runs from 4500 to 6000, stored as 500 to 2000 in the frame's time. A
            // cue that spans several frames gives a piece in each where enough of it is left.
            const double from = std::max(cue.startMs, span.startMs + span.inMs);
            const double to = std::min(cue.endMs, span.endMs);
            if (to - from < shortestCaptionPieceMs) continue;
            result.placements.push_back(CaptionPlacement{span.index, cue, roundHalfUp(from - span.startMs),
                                                         roundHalfUp(to - span.startMs)});
        }
    }
    return result;
}

// A 1920 x 1080 canvas gives 48.6, rounded to 49. The floor of 18 holds for a smaller side up to
// 400.
double captionFontSize(const model::Canvas& canvas) {
    return std::max(18.0, roundHalfUp(0.045 * std::min(canvas.width, canvas.height)));
}

Layer buildCaptionLayer(const model::Canvas& canvas, const CaptionPlacement& placement, const CaptionOptions& options,
                        double frameDurationMs, int number) {
    const double a = captionFontSize(canvas);
    const bool bar = options.style == QStringLiteral("bar");
    Layer text = model::createTextLayer(canvas, model::TextPreset::Body, [&](Layer& l) {
        l.name = QStringLiteral("Caption text");
        l.text = wrapCaptionText(placement.cue.text, options.maxCharsPerLine);
        l.font = model::FontSpec{QStringLiteral("Inter"), bar ? 600.0 : 800.0, a, 1.2, 0, false, model::Json::object()};
        l.fill = model::Fill::solid(options.style == QStringLiteral("highlight") ? QStringLiteral("#fde047")
                                                                                 : QStringLiteral("#ffffff"));
        if (bar)
            l.stroke = model::Stroke{false, QStringLiteral("#000000"), 0};
        else
            l.stroke = model::Stroke{true, QStringLiteral("#000000"), std::max(2.0, roundHalfUp(a * 0.14))};
        l.shadow = model::Shadow{false, QStringLiteral("#00000000"), 0, 0, 0};
        l.align = QStringLiteral("center");
        l.autoWidth = true;
    });
    // Must follow the text and font settings and come before the bar, whose size is taken from the
    // fitted box.
    model::fitTextBox(text);

    Layer layer;
    if (bar) {
        // At font size 49 the padding is 29 at the sides and 17 above and below, so the bar is 58
        // wider and 34 higher than the text.
        const double padX = roundHalfUp(a * 0.6);
        const double padY = roundHalfUp(a * 0.35);
        Layer rect = model::createRectLayer(canvas, [&](Layer& l) {
            l.name = QStringLiteral("Caption bar");
            l.x = 0;
            l.y = 0;
            l.width = text.width + 2 * padX;
            l.height = text.height + 2 * padY;
            l.fill = model::Fill::solid(QStringLiteral("#000000b3"));
            l.cornerRadius = roundHalfUp(a * 0.4);
            l.shadow.enabled = false;
        });
        // The group puts the bar first and the text second, which keeps the text above it; the
        // offsets centre the text in the bar.
        text.x = padX;
        text.y = padY;
        layer = model::makeGroupLayer(
            {std::make_shared<const Layer>(std::move(rect)), std::make_shared<const Layer>(std::move(text))},
            QStringLiteral("Caption"));
    } else {
        layer = std::move(text);
    }

    // Placed last, when the final size of the text or group is known. A position other than "top"
    // or "middle" counts as "bottom".
    layer.x = roundHalfUp((canvas.width - layer.width) / 2);
    const double margin = roundHalfUp(0.08 * canvas.height);
    if (options.position == QStringLiteral("top"))
        layer.y = margin;
    else if (options.position == QStringLiteral("middle"))
        layer.y = roundHalfUp((canvas.height - layer.height) / 2);
    else
        layer.y = canvas.height - margin - layer.height;

    // Replaces the working name from above, for the group as well as for a lone text layer.
    layer.name = captionName(number, placement.cue.text);
    layer.animations.push_back(hideShowBlock(placement.startMs, true));
    // A piece that reaches the frame's end needs no hiding, as the frame ends with it.
    if (placement.endMs < frameDurationMs) layer.animations.push_back(hideShowBlock(placement.endMs, false));
    return layer;
}

CaptionChange applyCaptions(const model::ProjectPtr& project, const std::vector<CaptionCue>& cues,
                            const CaptionOptions& options) {
    CaptionChange change{project, {}};
    // With 620 cues, 500 are kept and 120 are reported as truncated. The cut is made in the order
    // given, before it is known which cues fall inside the project.
    const size_t kept = std::min(cues.size(), static_cast<size_t>(maxCaptionCues));
    change.result.truncated = static_cast<int>(cues.size() - kept);
    const std::vector<CaptionCue> used(cues.begin(), cues.begin() + static_cast<long>(kept));
    const CaptionPlacements placed = placeCaptions(*project, used);
    change.result.outside = placed.outside;
    change.result.placed = static_cast<int>(placed.placements.size());

    // Pieces are collected by frame first, so a frame gets one group however many cues it shows.
    // The number counts pieces, not cues: a cue cut over two frames uses two.
    std::vector<model::LayerList> perFrame(project->frames.size());
    int number = 0;
    for (const CaptionPlacement& piece : placed.placements) {
        const auto index = static_cast<size_t>(piece.frameIndex);
        perFrame[index].push_back(std::make_shared<const Layer>(buildCaptionLayer(
            project->canvas, piece, options, project->frames[index]->durationMs, ++number)));
    }
    for (const model::LayerList& layers : perFrame)
        if (!layers.empty()) ++change.result.frames;
    // Nothing placed: the project stays as it is, captions of an earlier import included.
    if (change.result.frames == 0) return change;

    // Copies the project but shares its frames by pointer; the loop replaces those that change and
    // leaves the original untouched.
    model::Project next = *project;
    for (size_t i = 0; i < next.frames.size(); ++i) {
        const model::FramePtr& frame = next.frames[i];
        model::LayerList layers = frame->layers;
        const size_t before = layers.size();
        if (options.replaceExisting) std::erase_if(layers, isCaptionsGroup);
        // A frame without new pieces is still rebuilt when an old group was just removed from it.
        // One that neither gains nor loses a group keeps its pointer.
        if (!perFrame[i].empty())
            layers.push_back(std::make_shared<const Layer>(model::makeGroupLayer(perFrame[i], QStringLiteral("Captions"))));
        else if (layers.size() == before)
            continue;
        model::Frame f = *frame;
        f.layers = std::move(layers);
        // `frame` refers to this very slot, so after the assignment it names the new frame; read
        // the old one before this line.
        next.frames[i] = std::make_shared<const model::Frame>(std::move(f));
    }
    change.project = std::make_shared<const model::Project>(std::move(next));
    return change;
}

CaptionImportResult importCaptions(model::ProjectStore& store, const std::vector<CaptionCue>& cues,
                                   const CaptionOptions& options) {
    // Must come before applyCaptions, which fits the text boxes to text set in this font.
    loadFont(QStringLiteral("Inter"));
    const CaptionChange change = applyCaptions(store.project(), cues, options);
    // An unchanged pointer means nothing was placed, and skipping apply then avoids an empty undo
    // step.
    if (change.project != store.project()) store.apply([&](model::Project& p) { p = *change.project; });
    return change.result;
}

}  // namespace tovasco::engine
