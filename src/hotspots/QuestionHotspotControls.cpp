// The question pop-up's set-up, layout, pictures, GIF chain and check.
#include "hotspots/QuestionHotspotControls.h"
#include "hotspots/picture_texture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "base/log.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/story/Hotspot_Transition_Type.h"
#include "core/story/ScenesManager.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "hotspots/AnswerThumb.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/CloseAnswerPopup.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/Required.h"
#include "hotspots/Requirements.h"
#include "platform/files/checked_path.h"
#include "platform/image/image_codec.h"

namespace {

// Accepts null, so callers can pass the result of a weak handle's get() without testing it first.
void set_object_active(engine::Object* object, bool active) {
    if (object) object->set_active(active);
}

// Null when there is no component or its object carries no RectTransform, so callers test the
// result before use.
engine::RectTransform* rect_of(const engine::Component* component) {
    return component ? component->object().get_component<engine::RectTransform>() : nullptr;
}

// The layout pass for one text: its rect takes the height the text needs at
// the rect's width, measured by `measure`. Returns that height (0 without a text).
float fit_height(engine::Text* text, const std::function<float(const engine::Text&, float)>& measure) {
    // Callers add the returned height into their layout sums, so a missing text simply takes up no
    // space.
    if (!text) return 0.0f;
    engine::RectTransform* rect = rect_of(text);
    // The width is an input here and is written back unchanged below, so it must be set before
    // this call. Without a rect the text is measured at width 0 and nothing is resized.
    const float width = rect ? rect->rect_width() : 0.0f;
    // The hotspot's measuring function wins when one is set; otherwise the text measures itself.
    const float needed = measure ? measure(*text, width) : text->preferred_height(width);
    if (rect) rect->set_size({width, needed});
    return needed;
}

// The picture file, resolved, when it is a regular file inside the story's
// media folder (also through links); empty otherwise.
std::string existing_picture(const std::string& story_folder, const std::string& path) {
    // Both the folder and the picture path are resolved before they are compared, so ".." parts
    // and links count by where they really lead. The error_code overloads report a failure instead
    // of throwing, and each failure ends in an empty result.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(story_folder + "/media/Media", error);
    if (error) return {};
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error || !platform::is_strictly_below(folder.string(), resolved.string()) ||
        !std::filesystem::is_regular_file(resolved, error))
        return {};
    return resolved.string();
}

// Also null for a null row, so a non-null thumb proves that the row exists; Async_Gif_Load relies
// on this when it reads row->image_path.
AnswerThumb* thumb_of(const AnswerToggle* row) { return row ? row->answer_thumb.get() : nullptr; }

}  // namespace

// invoke() finds its method by these strings. Start_Imgs_Downloading, Enable_Toggles and
// Load_next_Media_Invoked are called that way below, so a name changed here must change in the
// invoke call too.
void QuestionHotspotControls::register_methods(engine::MethodTable& table) {
    table.add("Init", &QuestionHotspotControls::Init);
    table.add("InitLayout", &QuestionHotspotControls::InitLayout);
    table.add("Show_Toggles", &QuestionHotspotControls::Show_Toggles);
    table.add("Enable_Toggles", &QuestionHotspotControls::Enable_Toggles);
    table.add("Async_Gif_Load", &QuestionHotspotControls::Async_Gif_Load);
    table.add("Answer_Check_Button_Call", &QuestionHotspotControls::Answer_Check_Button_Call);
    table.add("On_Hovering_Answer_Action", &QuestionHotspotControls::On_Hovering_Answer_Action);
    table.add("Off_Hovering_Answer_Action", &QuestionHotspotControls::Off_Hovering_Answer_Action);
    table.add("Load_next_Media_Invoked", &QuestionHotspotControls::Load_next_Media_Invoked);
    table.add("Start_Imgs_Downloading", &QuestionHotspotControls::Start_Imgs_Downloading);
}

// The id is the text before the first bar: "12|abc" gives "12". Text without a bar gives an empty
// id, for which no question is looked up.
std::string QuestionHotspotControls::question_id_of(const std::string& popup_text) {
    const size_t bar = popup_text.find('|');
    return bar == std::string::npos ? std::string() : popup_text.substr(0, bar);
}

// Records set on the component come first, then the session's exported story, then its current
// story. The pointer is borrowed from whichever holder supplied it, and is null when there is
// neither a record nor a session.
const story* QuestionHotspotControls::records() const {
    if (story_records) return story_records.get();
    const ScenesManager* session = ScenesManager::ins.get();
    if (!session) return nullptr;
    if (session->scene_export && session->scene_export->_story) return session->scene_export->_story.get();
    return session->current_story.get();
}

// ------------------------------------------------------------------ set-up

void QuestionHotspotControls::Init() {
    // The flag is set before the hotspot is looked up, so generic_hotspot has to be in place by
    // the first call; a later call returns here at once.
    if (initialized) return;
    initialized = true;
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    const float alpha = hs->body_bg_alpha;
    if (engine::Image* background = bg.get()) {
        // Assigning the colour overwrites its alpha as well, so the body alpha has to be written
        // after it.
        background->color = hs->bg_rgb_color;
        background->color.a = alpha;
    }
    // The fade entry for the background gets the same alpha as its ceiling, so the two values
    // agree.
    for (Fade_Elements& element : hs->fade_elements)
        if (element.name == "QuestionPopupBG") element.max_alpha_value = alpha;
    // The heading keeps what the template gives it (nothing here): the
    // hotspot's title already stands in the pop-up's top bar.
    if (engine::Text* title = hs->qustion_title_txt.get()) title->color = hs->context_text_color;
    if (engine::Text* desc = hs->question_desc_txt.get()) {
        desc->color = hs->context_text_color;
        if (engine::RectTransform* rect = rect_of(desc)) rect->set_anchored_position({0.0f, 0.0f});
    }
    const auto& measure = hs->svc().text_height;
    // The width must be known before the texts are fitted, because fit_height wraps at the rect's
    // current width. The texts get 40 less than the pop-up but at least 100: a width of 600 gives
    // 560, a width of 120 gives 100.
    width = static_cast<float>(hs->width);
    if (engine::RectTransform* rect = image_rect.get()) rect->set_size({width, height});
    // The texts wrap inside the pop-up's width.
    for (engine::Text* text : {hs->qustion_title_txt.get(), hs->question_desc_txt.get()})
        if (engine::RectTransform* rect = rect_of(text))
            rect->set_size({std::max(width - 40.0f, 100.0f), rect->rect_height()});
    fit_height(hs->qustion_title_txt.get(), measure);
    fit_height(hs->question_desc_txt.get(), measure);

    // This creates the rows that the loop below walks, so it has to come first.
    collect_question_and_answers();
    for (const auto& handle : answer_toggles) {
        AnswerToggle* row = handle.get();
        AnswerThumb* thumb = thumb_of(row);
        // Only GIF rows that have not started yet show the loading label and the GIF surface here;
        // starting them is left to Async_Gif_Load.
        if (!row || !thumb || !question::is_gif_path(row->image_path) || thumb->gif_initiated) continue;
        set_object_active(thumb->loading_label.get(), true);
        set_object_active(thumb->gif_img.get(), true);
    }
}

void QuestionHotspotControls::collect_question_and_answers() {
    // Dereferenced without a test because Init has already returned when there is no hotspot.
    Generic_Hotspot& hs = *generic_hotspot;
    // The answers are reset but answer_toggles is only appended to, so a second run would add a
    // second set of rows. The flag in Init keeps that from happening through Init.
    my_answers.clear();
    my_question.reset();
    // The id is compared as text with the record's number, so "7" matches question 7 while "07"
    // does not.
    const std::string id = question_id_of(hs.popup_text);
    const story* document = records();
    if (document && !id.empty() && document->_questionList)
        for (const auto& candidate : document->_questionList->qustion_List)
            if (candidate && std::to_string(candidate->id) == id) {
                my_question = candidate;
                break;
            }
    if (!my_question) {
        base::log_debug("question hotspot " + hs.name() + ": no question " + id);
        Start_Imgs_Downloading();
        return;
    }
    // The three settings are optional in the record; one that is absent leaves the component's own
    // value standing.
    if (my_question->required.has_value()) required = *my_question->required;
    if (my_question->show_result.has_value()) show_result = *my_question->show_result;
    if (my_question->multiple_answering.has_value()) multiple_answering_alowed = *my_question->multiple_answering;
    // A required question marks the hotspot and enters its Required component in the scene's
    // Requirements list. The search before the insert keeps the same mark from being listed twice.
    if (required == "1") {
        hs.is_required = "1";
        if (Required* mark = hs.required.get()) {
            mark->Init();
            if (Requirements* gate = Requirements::ins.get()) {
                bool listed = false;
                for (const auto& entry : gate->required_hotspots) listed = listed || entry.get() == mark;
                if (!listed) gate->required_hotspots.emplace_back(*mark);
            }
        }
    }
    if (engine::Text* desc = hs.question_desc_txt.get()) desc->text = my_question->info.value_or("");

    // document cannot be null here, since my_question was reset above and can only have been found
    // through it. Answers are matched by the question's guid, not its id, and keep the story's
    // order, which later decides their places in the grid.
    if (document->_answerList)
        for (const auto& answer : document->_answerList->answer_List)
            if (answer && answer->question_guid == my_question->guid) my_answers.push_back(answer);

    // Without a dedicated parent the rows are placed under this component's own object.
    engine::Object* parent = answers_parent ? &answers_parent->object() : &object();
    for (const auto& answer : my_answers) {
        if (!answer_toggle_template) break;
        engine::Object& made = world().instantiate(answer_toggle_template, parent);
        made.transform().set_local_position({0.0f, 0.0f, 0.0f});
        made.transform().set_local_rotation(engine::Quat::identity());
        // The AnswerToggle sits on the first child, while the instantiated root acts as its
        // holder. Enable_Toggles depends on this structure when it activates the row's parent.
        engine::Object* first = made.child(0);
        AnswerToggle* row = first ? first->get_component<AnswerToggle>() : nullptr;
        if (!row) {
            base::log_warning("question row template without an AnswerToggle on its first child");
            // The unusable instance is removed and its answer gets no row, so answer_toggles can
            // be shorter than my_answers and their indexes need not correspond.
            made.destroy();
            continue;
        }
        row->qhc = *this;
        row->Init(answer, hs);
        if (AnswerThumb* thumb = thumb_of(row)) {
            thumb->qhc = *this;
            if (engine::Text* label = thumb->answer_text.get()) {
                label->text = answer->answer.value_or("");
                // The font is taken over before the label is measured, because the height has to
                // be that of the font actually shown.
                if (engine::Text* title = hs.expanded_title_txt.get()) label->font = title->font;
                fit_height(label, hs.svc().text_height);
            }
        }
        answer_toggles.emplace_back(*row);
        if (engine::Toggle* toggle = row->my_toggle.get()) toggle->set_is_on(false);
        row->Tint_Check_Mark();
        // Shown by Enable_Toggles once the pop-up has opened.
        made.set_active(false);
    }
    // Started only after all rows exist, since the chain ends as soon as its counter reaches the
    // number of rows.
    Start_Imgs_Downloading();
}

void QuestionHotspotControls::Start_Imgs_Downloading() {
    // One call deals with one row and then schedules the next, which spreads the decoding over
    // time. With three rows and the counter at 0, three calls each handle a row and the fourth
    // stops here without scheduling another.
    if (toggle_img_cnt >= static_cast<int>(answer_toggles.size())) return;
    AnswerToggle* row = answer_toggles[static_cast<size_t>(toggle_img_cnt)].get();
    Generic_Hotspot* hs = generic_hotspot.get();
    // Rows without a picture and GIF rows are passed over, but each still uses up one step of the
    // chain.
    if (row && hs && !row->image_path.empty() && !question::is_gif_path(row->image_path)) {
        const std::string file = existing_picture(hs->story_folder(), row->image_path);
        // A path that was rejected becomes an error result, so it ends in the same branch as a
        // picture that fails to decode.
        auto decoded = file.empty() ? base::Result<platform::Texture>(base::make_error(
                                          base::ErrorKind::NotFound, "no picture file " + row->image_path))
                                    : platform::decode_image_file(file, {platform::ChannelChoice::Rgba});
        if (decoded.ok()) {
            row->Init_Thumb(hotspots::to_engine_texture(decoded.value(), row->image_path));
        } else {
            // A missing or undecodable picture leaves the row without one.
            base::log_debug("answer picture left out: " + decoded.error().describe());
            // InitLayout takes an empty path to mean a text-only row, so a picture that fails
            // before the layout runs reserves no space.
            row->image_path.clear();
            if (engine::RawImage* picture = row->image.get()) picture->object().set_active(false);
        }
    }
    ++toggle_img_cnt;
    invoke("Start_Imgs_Downloading", kPictureStepSeconds);
}

// ------------------------------------------------------------------ layout

void QuestionHotspotControls::InitLayout() {
    // The placement below advances answer_y, row_cnt and col_cnt, which are members, so a second
    // pass would continue from where the first ended. Init must have run before, as it sets the
    // width and makes the rows.
    if (layout_initialized) return;
    layout_initialized = true;
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    const auto& measure = hs->svc().text_height;
    const float T = fit_height(hs->qustion_title_txt.get(), measure);
    const float D = fit_height(hs->question_desc_txt.get(), measure);
    // With a title of 30 and a description of 70, height becomes 150 and the content starts at
    // 130. The description is placed at -35, and the first answers further down at -160.
    height = T + D + 50.0f;
    y_pos_where_content_starts = T + 30.0f + D;
    if (engine::RectTransform* desc = rect_of(hs->question_desc_txt.get()))
        desc->set_anchored_position({0.0f, -(T + 5.0f)});

    const int n = static_cast<int>(answer_toggles.size());
    std::vector<float> label_heights(static_cast<size_t>(n), 0.0f);
    row_height.clear();
    bool pictured = false;
    for (int i = 0; i < n; ++i) {
        AnswerToggle* row = answer_toggles[static_cast<size_t>(i)].get();
        AnswerThumb* thumb = thumb_of(row);
        const float L = thumb ? fit_height(thumb->answer_text.get(), measure) : 0.0f;
        label_heights[static_cast<size_t>(i)] = L;
        if (engine::RawImage* picture = row ? row->image.get() : nullptr) {
            // Moves the picture down by the label's height and keeps its horizontal place, so it
            // begins where the text ends.
            if (engine::RectTransform* rect = rect_of(picture))
                rect->set_anchored_position({rect->anchored_position().x, -L});
            if (row->image_path.empty())
                picture->object().set_active(false);
        }
        if (row && !row->image_path.empty()) pictured = true;
        // The row takes the pointer over its label and its picture.
        if (engine::BoxCollider* collider = row ? row->object().get_component<engine::BoxCollider>() : nullptr) {
            // With a label of 20, a text row reaches 30 and a pictured one 130. Centring the box
            // at minus half the reach keeps its top edge at the row's origin while it grows
            // downwards.
            const float reach = L + (row->image_path.empty() ? 10.0f : 110.0f);
            collider->size = {collider->size.x, reach, collider->size.z};
            collider->center = {collider->center.x, -reach / 2.0f, collider->center.z};
        }
        // Answers stand two to a row, so a row closes at every odd index, and at the last answer
        // when the count is odd. Three answers close rows at indexes 1 and 2 and give two heights.
        const bool ends_row = i % 2 == 1 || (n % 2 == 1 && i == n - 1);
        // Once a pictured answer has been met, every later row counts as one.
        if (ends_row) row_height.push_back(pictured ? L + 140.0f : L + 45.0f);
    }
    float rows_total = 0.0f;
    for (float h : row_height) rows_total += h;
    if (engine::RectTransform* rect = image_rect.get()) {
        // Replaces the provisional size from Init. Two rows of 65 and 160 with a heading height of
        // 150 give 225 + 150 + 150 = 525.
        rect->set_size({width, rows_total + height + 150.0f});
        // The pop-up's top bar stands on the background's top edge.
        if (engine::RectTransform* bar = hs->top_bar_transform.get(); bar && bar->object().parent() == &rect->object()) {
            // These anchors refer to the bar's parent, which is why the bar is only moved when it
            // is a direct child of the background. Anchored at the top with its pivot at the
            // bottom, it stands above the edge and covers no content.
            bar->anchor_min = {0.5f, 1.0f};
            bar->anchor_max = {0.5f, 1.0f};
            bar->pivot = {0.5f, 0.0f};
            bar->set_size({width, 50.0f});
            bar->set_anchored_position_3d({0.0f, 0.0f, -1.0f});
        }
    }

    answer_y = -(y_pos_where_content_starts + 30.0f);
    // Counts the rows begun after the first. The first entry of row_height therefore counts
    // towards the background's size but moves no answer.
    int breaks = 0;
    for (int i = 0; i < n; ++i) {
        // The counters are floats, yet they only step through small whole numbers, so comparing
        // them with == is exact. Starting from zero, three answers go left, right, then left again
        // after a row break; with heights 65 and 160 the third stands at -160 - 160 = -320.
        col_cnt += 1.0f;
        if (row_cnt == 2.0f) {
            row_cnt = 0.0f;
            ++breaks;
            // The height of the row about to start.
            if (breaks < static_cast<int>(row_height.size())) answer_y -= row_height[static_cast<size_t>(breaks)];
        }
        if (col_cnt == 1.0f) {
            answer_x = -answer_x_offset;
        } else if (col_cnt == 2.0f) {
            answer_x = answer_x_offset;
            col_cnt = 0.0f;
        }
        // The counters have already moved on, so a row that no longer exists leaves its slot empty
        // and does not shift the others.
        if (AnswerToggle* row = answer_toggles[static_cast<size_t>(i)].get())
            if (engine::RectTransform* rect = row->my_rect.get()) rect->set_anchored_position_3d({answer_x, answer_y, 0.0f});
        row_cnt += 1.0f;
        base::log_debug("label_height " + std::to_string(label_heights[static_cast<size_t>(i)]));
    }
}

// The rows stay inactive until this delay has passed; Enable_Toggles then does the work.
void QuestionHotspotControls::Show_Toggles() { invoke("Enable_Toggles", kShowTogglesSeconds); }

// Activates the holder made inactive in collect_question_and_answers, not the row itself, because
// a child stays hidden while its parent is inactive.
void QuestionHotspotControls::Enable_Toggles() {
    for (const auto& handle : answer_toggles)
        if (AnswerToggle* row = handle.get())
            if (engine::Object* holder = row->object().parent()) holder->set_active(true);
}

// ------------------------------------------------------------------- GIFs

void QuestionHotspotControls::Async_Gif_Load() {
    // GIFs that were already set up are set playing again on each call, before the search for one
    // that still has to be started.
    for (const auto& handle : answer_toggles) {
        AnswerThumb* thumb = thumb_of(handle.get());
        if (thumb && thumb->gif_initiated)
            if (ZarnGif* player = thumb->gif.get()) player->Play_Gif();
    }
    for (const auto& handle : answer_toggles) {
        AnswerToggle* row = handle.get();
        AnswerThumb* thumb = thumb_of(row);
        if (!thumb || !question::is_gif_path(row->image_path) || thumb->gif_initiated) continue;
        // A row still starting carries the chain on itself when it plays.
        if (!thumb->gif_starting) thumb->Init_Gif(row->image_path, *this);
        // Leaves after the first GIF that is not yet set up, whether it was started just now or
        // was already starting, so one call never starts two. When all are set up, the loop runs
        // out and the chain ends.
        return;
    }
}

// ---------------------------------------------------------------- selection

void QuestionHotspotControls::Refresh_Toggles(AnswerToggle* _toggle_to_ignore) {
    // Keeps the selection to one answer by switching off the one chosen before. A null argument
    // switches it off too and leaves nothing selected.
    AnswerToggle* previous = current_selected_toggle.get();
    if (previous && previous != _toggle_to_ignore) {
        // Cleared without notification, so this does not raise the toggle's change event; the
        // check mark then has to be tinted by hand.
        if (engine::Toggle* toggle = previous->my_toggle.get()) toggle->set_without_notify(false);
        previous->Tint_Check_Mark();
    }
    current_selected_toggle = engine::Weak<AnswerToggle>(_toggle_to_ignore);
}

// -------------------------------------------------------------------- check

void QuestionHotspotControls::show_result_popup(const std::string& text) {
    if (engine::Text* label = answer_grade_label.get()) label->text = text;
    set_object_active(answer_popup.get(), true);
}

// Grades the selected answer, records it for the requirement and analytics, and then either shows
// the result or closes the pop-up and possibly moves to another scene.
void QuestionHotspotControls::Answer_Check_Button_Call() {
    base::log_debug("Answer_Check_Button_Call");
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    // Only the value "0" locks the question after its first answer. The flag is set solely when a
    // selected row has been graded, so pressing the button with nothing selected does not use up
    // the attempt.
    if (question_already_answered && multiple_answering_alowed == "0") {
        set_object_active(hs->already_answered_popup.get(), true);
        return;
    }
    AnswerToggle* chosen = nullptr;
    for (const auto& handle : answer_toggles) {
        AnswerToggle* row = handle.get();
        // Rows without an answer record are skipped, which is what allows chosen->answer to be
        // used unchecked further down. Should several rows be on, each is graded and the last one
        // decides the target scene.
        if (!row || !row->is_on() || !row->answer) continue;
        // The target is handed to the result pop-up as well, because with show_result "1" this
        // method returns before its own scene change. A transition of 0 leaves the pop-up's value
        // untouched.
        if (row->answer->transition != 0)
            if (CloseAnswerPopup* close = close_answer_popup.get()) close->next_scene_id = row->answer->transition;
        chosen = row;
        question_already_answered = true;
        Required* mark = hs->required.get();
        if (engine::RawImage* icon = answer_image.get()) icon->object().set_active(true);
        // Only a score of exactly 1 counts as correct; any other score takes the incorrect branch.
        if (row->answer->score == 1) {
            if (engine::RawImage* icon = answer_image.get()) {
                icon->texture = correct_answer_icon;
                icon->color = {0.1f, 0.75f, 0.25f, 1.0f};
            }
            set_object_active(title_header.get(), false);
            if (engine::Text* label = answer_grade_label.get()) label->text = "Your Answer Is Correct!";
            if (mark) mark->requierement_met = true;
        } else {
            if (engine::RawImage* icon = answer_image.get()) {
                icon->texture = incorrect_answer_icon;
                icon->color = {0.85f, 0.15f, 0.15f, 1.0f};
            }
            set_object_active(title_header.get(), true);
            if (engine::Text* label = answer_grade_label.get()) label->text = "Your Answer Is Incorrect!";
            // Met unless the viewer may try again.
            if (mark) mark->requierement_met = multiple_answering_alowed != "1";
        }
        // The answer field says an answer was given (the toggle's state),
        // as the analytics receiver expects; the score is not sent.
        hs->svc().shell.add_answer_action("QUESTION_ANSWER", "ID", std::to_string(hs->hotspot_id), "ANSWER",
                                          row->is_on() ? "True" : "False");
    }
    // The header and icon are set explicitly because an earlier check may have left them in the
    // state of a graded answer.
    if (!chosen) {
        set_object_active(title_header.get(), true);
        if (engine::RawImage* icon = answer_image.get()) icon->object().set_active(false);
        show_result_popup("You need to select an answer before answering this question!");
        return;
    }
    if (show_result == "1") {
        set_object_active(answer_popup.get(), true);
        return;
    }
    if (Hotspot_Func_And_Interaction* interaction = hs->hotspot_func_and_interaction.get()) interaction->Close_Popup();
    const int target = chosen->answer->transition;
    // A required question stays in its scene even when the answer names a target; without a
    // target, closing the pop-up is all that happens.
    if (target == CloseAnswerPopup::kNoScene || target == 0 || required == "1") return;
    // Kept in a member because invoke passes only a method name, and Load_next_Media_Invoked reads
    // it after the wait.
    next_scene_id = target;
    float wait = kPlainSeconds;
    // The effect starts now and the load waits for kEffectSeconds, so the scene does not change
    // before the effect has had its time.
    if (hs->hotspot_transition_type == Hotspot_Transition_Type::ZOOM_IN_AND_OUT) {
        hs->svc().fader.zoom_in();
        wait = kEffectSeconds;
    } else if (hs->hotspot_transition_type == Hotspot_Transition_Type::FADE_TO_BLACK) {
        hs->svc().fader.close_curtains(false, 0.0f);
        wait = kEffectSeconds;
    }
    invoke("Load_next_Media_Invoked", wait);
}

// In gaze mode, hovering offers the check to the gaze protocol as its action; in other modes
// hovering does nothing here.
void QuestionHotspotControls::On_Hovering_Answer_Action() {
    if (Oculus_Check::gaze_mode_on())
        gaze::place(gaze::Placement::SetWhenFree,
                    Callback_Delegate(*this, &QuestionHotspotControls::Answer_Check_Button_Call));
}

void QuestionHotspotControls::Off_Hovering_Answer_Action() { gaze::leave(); }

void QuestionHotspotControls::Load_next_Media_Invoked() {
    // The hotspot is looked up again because it may have gone during the wait; in that case no
    // scene is loaded.
    if (Generic_Hotspot* hs = generic_hotspot.get()) hs->svc().player.load_next_scene(next_scene_id);
}
