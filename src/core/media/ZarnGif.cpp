// Binding a GIF to a widget, waiting for its frame set, and the one playback
// chain of the component.
#include "core/media/ZarnGif.h"

#include "base/log.h"
#include "base/text.h"
#include "core/media/ZarnGifLoader.h"
#include "core/shell/Notify.h"
#include "platform/files/file_system.h"

// Plays a registered frame set on a widget, driven by timed calls and one coroutine. Register_Gif
// hands the path to the loader and schedules a poll, which fills gif_id; Play_Gif waits for that
// id and then starts the chain. startable remembers that playback was asked for, mStop tells
// whether a chain may start, and active holds it back while the object is disabled. The per-frame
// mode runs apart from this in update, with its own flag and index.
void ZarnGif::register_methods(engine::MethodTable& table) {
    table.add("Play_Gif", &ZarnGif::Play_Gif);
    table.add("Stop_Gif", &ZarnGif::Stop_Gif);
    table.add("Check_Gif_Avaiability", &ZarnGif::Check_Gif_Avaiability);
    table.add("Play_Delayed", &ZarnGif::Play_Delayed);
    table.add("Play_Sprite", &ZarnGif::Play_Sprite);
}

const engine::MethodTable& ZarnGif::methods() const { return engine::methods_of<ZarnGif>(); }

const Gif_Sprites* ZarnGif::frame_set() const {
    if (gif_id == ZarnGifLoader::kNotReady) return nullptr;
    const ZarnGifLoader* loader = ZarnGifLoader::ins.get();
    return loader ? loader->Sprites(gif_id) : nullptr;
}

base::Status ZarnGif::Register_Gif(const std::string& path) {
    // One pass, left to right: "///" becomes "//".
    gif_path = base::replace_all(path, "//", "/");
    base::log_debug("Register_Gif " + gif_path);
    if (path.empty()) return base::make_error(base::ErrorKind::InvalidArgument, "no GIF path to register");
    if (!platform::file_exists(gif_path)) {
        if (Notify* notify = Notify::ins.get()) notify->Pop_Up_Error("13", Notification_Type::ERROR, 0.0f);
        return base::make_error(base::ErrorKind::NotFound, "no GIF file at " + gif_path);
    }
    ZarnGifLoader* loader = ZarnGifLoader::ins.get();
    if (loader == nullptr) return base::make_error(base::ErrorKind::Internal, "no GIF registry in the scene");
    if (base::Status registered = loader->Register_Gif(gif_path); !registered) return registered;
    // One poll per component, for the path registered last.
    cancel_invoke("Check_Gif_Avaiability");
    // The first poll comes 0.2 s later. Until then gif_id keeps its earlier value, and a chain
    // already running changes to the new set at the first step after the poll.
    invoke("Check_Gif_Avaiability", kCheckSeconds);
    return base::Status::success();
}

void ZarnGif::Check_Gif_Avaiability() {
    const ZarnGifLoader* loader = ZarnGifLoader::ins.get();
    gif_id = loader ? loader->Get_Gif(gif_path) : ZarnGifLoader::kNotReady;
    if (gif_id == ZarnGifLoader::kNotReady) invoke("Check_Gif_Avaiability", kCheckSeconds);
}

void ZarnGif::Play_Gif() {
    // Dropping a pending retry first keeps repeated calls from piling up: two calls before the set
    // is ready leave one retry, not two.
    cancel_invoke("Play_Gif");
    if (gif_id == ZarnGifLoader::kNotReady) {
        invoke("Play_Gif", kPlayRetrySeconds);
        return;
    }
    Play_Delayed();
}

void ZarnGif::Play_Delayed() {
    // Set even when nothing can start yet, so that on_enable can start a request made while the
    // object was inactive. The mStop test below leaves a chain that is already playing
    // undisturbed.
    startable = true;
    base::log_debug("GIF ID " + std::to_string(gif_id));
    const Gif_Sprites* set = frame_set();
    if (set != nullptr && !set->frames.empty() && mStop && active) start_chain();
}

void ZarnGif::Stop_Gif() {
    startable = false;
    mStop = true;
    playing = false;
    // The chain would see mStop at its next step and end there with the
    // index back at 0; ending it now does the same without leaving it to
    // run on beside a chain a Play_Gif within that step would start.
    if (is_running(chain_)) {
        stop_routine(chain_);
        mFrameIndex = 0;
    }
    chain_ = 0;
}

void ZarnGif::start_chain() {
    if (is_running(chain_)) stop_routine(chain_);
    // Must be cleared before the routine starts: Play tests mStop first and would end at once.
    mStop = false;
    chain_ = start_routine(Play());
}

void ZarnGif::show(const engine::SpriteHandle& frame) {
    if (engine::RawImage* raw = mRawImage.get()) raw->texture = frame->texture;
    if (engine::Image* image = mImage.get()) image->sprite = frame;
}

engine::Routine ZarnGif::Play() {
    for (;;) {
        if (mStop) {
            mFrameIndex = 0;
            co_return;
        }
        const Gif_Sprites* set = frame_set();
        // A set that went away or holds no frame never reaches the modulo.
        if (set == nullptr || set->frames.empty()) {
            mStop = true;
            co_return;
        }
        const int count = static_cast<int>(set->frames.size());
        // Brings any index into 0 to count - 1. With 12 frames, 12 wraps to 0 and -1 becomes 11;
        // an index left from a longer set is folded in the same way.
        mFrameIndex = ((mFrameIndex % count) + count) % count;
        show(set->frames[static_cast<size_t>(mFrameIndex)]);
        co_await engine::wait_seconds(kFrameSeconds);
        ++mFrameIndex;
        // Fetched again because the registry can grow or go away during the wait, which would
        // invalidate the earlier pointer.
        const Gif_Sprites* now = frame_set();
        // Ending here leaves mStop false, so on_enable does not replay a GIF that has finished its
        // single run.
        if (!Loop && now != nullptr && mFrameIndex == static_cast<int>(now->frames.size())) co_return;
    }
}

void ZarnGif::on_enable() {
    active = true;
    const Gif_Sprites* set = frame_set();
    if (startable && set != nullptr && !set->frames.empty() && mStop && enabled()) start_chain();
}

void ZarnGif::on_disable() { active = false; }

void ZarnGif::Play_Sprite() { playing = true; }

void ZarnGif::update() {
    if (!playing) return;
    const Gif_Sprites* set = frame_set();
    if (set == nullptr || set->frames.empty()) return;
    const int count = static_cast<int>(set->frames.size());
    // Starting from -1, three frames show as 0, 1, 2, 0. A remainder keeps the sign of a negative
    // index, hence the clamp below.
    cur_frame = (cur_frame + 1) % count;
    if (cur_frame < 0) cur_frame = 0;
    if (engine::Image* image = mImage.get()) image->sprite = set->frames[static_cast<size_t>(cur_frame)];
    base::log_debug("Playing " + std::to_string(cur_frame));
}
