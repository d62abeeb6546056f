#include "platform/desktop/SdlDisplay.h"

#include "platform/desktop/CairoImage.h"
#include "platform/desktop/Frontend.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/ViewPainter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <SDL.h>

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace desktop {

namespace {

// A press that moves less than this is a tap.
constexpr double kTapSlop = 8;
// A horizontal drag at least this long is a swipe.
constexpr double kSwipeDistance = 40;
// Pulling a scroll view this far down past its top refreshes it.
constexpr double kPullDistance = 60;
constexpr double kWheelStep = 40;

std::optional<KeyPress> keyPress(SDL_Keycode key, Uint16 mod)
{
    KeyPress press;
    press.modifiers = {(mod & KMOD_SHIFT) != 0, (mod & (KMOD_CTRL | KMOD_GUI)) != 0};
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: press.key = Key::Return; break;
    case SDLK_BACKSPACE: press.key = Key::Backspace; break;
    case SDLK_DELETE: press.key = Key::Delete; break;
    case SDLK_ESCAPE: press.key = Key::Escape; break;
    case SDLK_LEFT: press.key = Key::Left; break;
    case SDLK_RIGHT: press.key = Key::Right; break;
    case SDLK_UP: press.key = Key::Up; break;
    case SDLK_DOWN: press.key = Key::Down; break;
    case SDLK_HOME: press.key = Key::Home; break;
    case SDLK_END: press.key = Key::End; break;
    case SDLK_PAGEUP: press.key = Key::PageUp; break;
    case SDLK_PAGEDOWN: press.key = Key::PageDown; break;
    case SDLK_TAB: press.key = Key::Tab; break;
    case SDLK_SPACE:
        if (press.modifiers.control)
            return std::nullopt;
        press.key = Key::Space;
        break;
    default:
        if (!press.modifiers.control || press.modifiers.shift)
            return std::nullopt;
        switch (key) {
        case SDLK_a: press.editAction = ui::EditAction::SelectAll; break;
        case SDLK_c: press.editAction = ui::EditAction::Copy; break;
        case SDLK_x: press.editAction = ui::EditAction::Cut; break;
        case SDLK_v: press.editAction = ui::EditAction::Paste; break;
        case SDLK_z: press.editAction = ui::EditAction::Undo; break;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: press.zoom = ui::ZoomChange::In; break;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: press.zoom = ui::ZoomChange::Out; break;
        case SDLK_0:
        case SDLK_KP_0: press.zoom = ui::ZoomChange::Reset; break;
        default: return std::nullopt;
        }
    }
    return press;
}

}  // namespace

struct SdlDisplay::State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    bool pressed = false;
    bool spaceTaken = false;
    bool dragging = false;
    ui::Point pressPoint;
    ui::Point lastPoint;
    double pulled = 0;
    std::shared_ptr<ui::Control> highlighted;
    // Once a drag has chosen its axis: the scroll view it moves, or a swipe.
    std::optional<ui::ScrollAxis> dragAxis;
    bool dragSwipes = false;
    // The press began on a view that selects by dragging (a document's page).
    bool dragSelects = false;
    std::weak_ptr<ui::ScrollView> dragScroll;
    double zoomTurn = 0;
    bool closed = false;
};

SdlDisplay::SdlDisplay(Frontend& frontend) : frontend_(frontend), state_(std::make_unique<State>()) {}

SdlDisplay::~SdlDisplay()
{
    if (state_->texture)
        SDL_DestroyTexture(state_->texture);
    if (state_->renderer)
        SDL_DestroyRenderer(state_->renderer);
    if (state_->window) {
        SDL_DestroyWindow(state_->window);
        SDL_Quit();
    }
}

bool SdlDisplay::open(ui::Size size, std::string& error)
{
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    state_->window = SDL_CreateWindow("Orvanta", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        static_cast<int>(size.width), static_cast<int>(size.height),
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!state_->window) {
        error = SDL_GetError();
        SDL_Quit();
        return false;
    }
    state_->renderer = SDL_CreateRenderer(state_->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!state_->renderer)
        state_->renderer = SDL_CreateRenderer(state_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!state_->renderer) {
        error = SDL_GetError();
        return false;
    }
    int pixels = 0, pixelHeight = 0;
    SDL_GetRendererOutputSize(state_->renderer, &pixels, &pixelHeight);
    if (pixels > 0 && size.width > 0)
        ui::Application::shared().setScreenScale(pixels / size.width);
    SDL_StartTextInput();
    return true;
}

void SdlDisplay::present()
{
    auto window = frontend_.window();
    int width = 0, height = 0, pointWidth = 0, pointHeight = 0;
    SDL_GetRendererOutputSize(state_->renderer, &width, &height);
    SDL_GetWindowSize(state_->window, &pointWidth, &pointHeight);
    if (width <= 0 || height <= 0)
        return;
    if (!state_->texture || width != state_->textureWidth || height != state_->textureHeight) {
        if (state_->texture)
            SDL_DestroyTexture(state_->texture);
        state_->texture = SDL_CreateTexture(state_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
            width, height);
        state_->textureWidth = width;
        state_->textureHeight = height;
    }
    CairoImage::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!CairoImage::isUsable(surface.get()) || !state_->texture)
        return;
    cairo_t* cr = cairo_create(surface.get());
    double scale = pointWidth > 0 ? static_cast<double>(width) / pointWidth : 1.0;
    ui::Application::shared().setScreenScale(scale);
    cairo_scale(cr, scale, scale);
    ViewPainter::resetMovingContent();
    if (window) {
        Renderer::drawWindow(cr, *window);
    } else {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    moving_ = ViewPainter::drewMovingContent();
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    SDL_UpdateTexture(state_->texture, nullptr, cairo_image_surface_get_data(surface.get()),
        cairo_image_surface_get_stride(surface.get()));
    SDL_RenderClear(state_->renderer);
    SDL_RenderCopy(state_->renderer, state_->texture, nullptr, nullptr);
    SDL_RenderPresent(state_->renderer);
}

bool SdlDisplay::handleEvents(double timeout)
{
    SDL_Event event;
    int waitMs = static_cast<int>(std::clamp(timeout, 0.0, 1.0) * 1000);
    if (SDL_WaitEventTimeout(&event, waitMs)) {
        handleEvent(&event);
        while (SDL_PollEvent(&event))
            handleEvent(&event);
    }
    return !state_->closed;
}

void SdlDisplay::resize(ui::Size size)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(state_->window, &w, &h);
    if (w != static_cast<int>(size.width) || h != static_cast<int>(size.height))
        SDL_SetWindowSize(state_->window, static_cast<int>(size.width), static_cast<int>(size.height));
}

void SdlDisplay::wake()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

void SdlDisplay::handleEvent(const void* raw)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    auto& s = *state_;
    auto window = frontend_.window();
    switch (event.type) {
    case SDL_QUIT:
        s.closed = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            frontend_.resize({static_cast<double>(event.window.data1), static_cast<double>(event.window.data2)});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            frontend_.background();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            frontend_.foreground();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            s.closed = true;
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || !window)
            break;
        s.pressed = true;
        s.dragging = false;
        s.pulled = 0;
        s.pressPoint = s.lastPoint = {static_cast<double>(event.button.x), static_cast<double>(event.button.y)};
        s.dragScroll.reset();
        s.dragAxis.reset();
        s.dragSwipes = false;
        window->layoutIfNeeded();
        s.dragSelects = window->selectsByDraggingAt(s.pressPoint);
        frontend_.focusScrollAt(s.pressPoint);
        for (auto v = window->hitTest(s.pressPoint); v; v = v->superview()) {
            if (auto control = std::dynamic_pointer_cast<ui::Control>(v); control && !s.highlighted && control->isEnabled()) {
                control->setHighlighted(true);
                s.highlighted = control;
            }
            if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v); scroll && scroll->isScrollEnabled())
                break;
        }
        break;
    case SDL_MOUSEMOTION:
        if (s.pressed) {
            ui::Point p{static_cast<double>(event.motion.x), static_cast<double>(event.motion.y)};
            double dx = p.x - s.pressPoint.x, dy = p.y - s.pressPoint.y;
            if (!s.dragging && std::hypot(dx, dy) > kTapSlop) {
                s.dragging = true;
                if (s.highlighted) {
                    s.highlighted->setHighlighted(false);
                    s.highlighted.reset();
                }
            }
            if (s.dragging && !s.dragAxis && !s.dragSelects) {
                // The drag's first clear direction decides it for good.
                s.dragAxis = std::abs(dx) > std::abs(dy) ? ui::ScrollAxis::Horizontal : ui::ScrollAxis::Vertical;
                s.dragSwipes = *s.dragAxis == ui::ScrollAxis::Horizontal && window
                    && window->sidewaysDragIsSwipe(s.pressPoint);
                if (!s.dragSwipes && window)
                    s.dragScroll = window->scrollViewAt(s.pressPoint, *s.dragAxis);
            }
            if (auto scroll = s.dragScroll.lock(); scroll && s.dragAxis == ui::ScrollAxis::Vertical) {
                double step = s.lastPoint.y - p.y;
                if (step < 0 && scroll->contentOffset().y <= scroll->minimumContentOffset().y)
                    s.pulled -= step;
                else
                    scroll->scrollBy(0, step);
            } else if (scroll) {
                scroll->scrollBy(s.lastPoint.x - p.x, 0);
            }
            s.lastPoint = p;
        }
        break;
    case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT || !s.pressed)
            break;
        s.pressed = false;
        if (s.highlighted) {
            s.highlighted->setHighlighted(false);
            s.highlighted.reset();
        }
        ui::Point p{static_cast<double>(event.button.x), static_cast<double>(event.button.y)};
        double dx = p.x - s.pressPoint.x, dy = p.y - s.pressPoint.y;
        if (!s.dragging && event.button.clicks >= 3) {
            frontend_.tripleTapAt(s.pressPoint);
        } else if (!s.dragging && event.button.clicks == 2) {
            frontend_.doubleTapAt(s.pressPoint);
        } else if (!s.dragging) {
            frontend_.tapAt(s.pressPoint);
        } else if (s.dragSelects) {
            frontend_.dragAt(s.pressPoint, p);
        } else if (s.dragSwipes && std::abs(dx) > std::abs(dy) && std::abs(dx) >= kSwipeDistance) {
            frontend_.swipeAt(s.pressPoint, dx < 0);
        } else if (s.pulled >= kPullDistance) {
            if (auto scroll = s.dragScroll.lock())
                frontend_.pull(scroll);
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        double dx = event.wheel.preciseX * kWheelStep;
        double dy = -event.wheel.preciseY * kWheelStep;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dx = -dx;
            dy = -dy;
        }
        // Ctrl turns the wheel into zoom, a step for each notch (a touchpad's
        // small turns add up to one).
        if (SDL_GetModState() & KMOD_CTRL) {
            s.zoomTurn += event.wheel.preciseY * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
            for (; std::abs(s.zoomTurn) >= 1; s.zoomTurn -= s.zoomTurn > 0 ? 1 : -1)
                frontend_.zoomAt({static_cast<double>(x), static_cast<double>(y)},
                    s.zoomTurn > 0 ? ui::ZoomChange::In : ui::ZoomChange::Out);
            break;
        }
        // Shift turns an upright wheel sideways.
        if ((SDL_GetModState() & KMOD_SHIFT) && dx == 0)
            std::swap(dx, dy);
        frontend_.scrollAt({static_cast<double>(x), static_cast<double>(y)}, dx, dy);
        break;
    }
    case SDL_TEXTINPUT:
        // The space of a Space key that acted on the focus is not typed as well.
        if (std::exchange(s.spaceTaken, false) && std::string_view(event.text.text) == " ")
            break;
        frontend_.typeText(event.text.text);
        break;
    case SDL_KEYDOWN:
        if (auto press = keyPress(event.key.keysym.sym, event.key.keysym.mod)) {
            bool taken = frontend_.press(*press);
            s.spaceTaken = taken && press->key == Key::Space;
        }
        break;
    default: break;
    }
}

}  // namespace desktop
