/*
 * Holds the part of the interface back end that the screen-specific back ends share. The
 * constructor sets up every registry, the root item, the blend tables, FreeImage, the resource
 * pack and the sound starter. DestroyRegistries tears all of it down in a fixed order. Init is
 * split into InitCommonBegin and InitCommonEnd, and a back end runs its own screen set-up between
 * them. The rest holds the drawing surface with its dirty map, the per-tick Update under the lock
 * (with a quiet mode for item timers), and the render-handle slots, which are numbered from 1.
 */
#include "interface/AbstractDialogSystem.h"

#include <FreeImage.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "devices/base/AbstractDevice.h"
#include "interface/DialogItem.h"
#include "interface/DialogPopup.h"
#include "interface/SoundStarter.h"
#include "render/BlendTables.h"
#include "render/DirtyMap.h"
#include "render/DynamicSprite.h"
#include "render/Fnt.h"
#include "render/PixelBuffer.h"
#include "render/Sprite.h"
#include "sound/SoundFile.h"

CAbstractDialogSystem* g_pDialogSystem = nullptr;
uint32_t g_fileVersion = 0;
int32_t g_screenDpiX = 96;
int32_t g_screenDpiY = 96;

namespace
{
constexpr int32_t kRegistryGrowStep = 16;
} // namespace

CAbstractDialogSystem::CAbstractDialogSystem(uint8_t displayFlags) : m_displayFlags(displayFlags)
{
    // Set before anything else, because DrawItemBitmap finds render handles through this global
    // and not through this.
    g_pDialogSystem = this;
    // The devices of a run are created after its back end.
    g_pDeviceList = nullptr;
    m_images = new CVector(kRegistryGrowStep);
    m_icons = new CVector(kRegistryGrowStep);
    m_fonts = new CVector(kRegistryGrowStep);
    m_templates = new CVector(kRegistryGrowStep);
    m_sliderThumbs = new CVector(kRegistryGrowStep);
    m_sounds = new CVector(kRegistryGrowStep);
    m_popupGroups = new CVector(kRegistryGrowStep);
    m_popups = new CVector(kRegistryGrowStep);
    m_pages = new CVector(kRegistryGrowStep);
    m_renderHandles = new CVector(kRegistryGrowStep);
    m_startupPopups = new CVector(kRegistryGrowStep);
    // The root item takes the first render handle of this back end.
    m_rootItem = new CDialogItem(0, nullptr);
    // Paired with ReleaseBlendTables and FreeImage_DeInitialise, which run last in
    // DestroyRegistries.
    BuildBlendTables();
    FreeImage_Initialise(FALSE);
    // Runs only after every registry exists and FreeImage is initialised.
    LoadResourcePack();
    // The sound library starts beside the loading and is taken when it is there.
    m_soundStarter = std::make_unique<CSoundStarter>();
}

CAbstractSoundOutput* CAbstractDialogSystem::GetSoundOutput()
{
    // Null before the starter is made and again after DestroyRegistries resets it.
    return m_soundStarter ? m_soundStarter->GetOutput() : nullptr;
}

CAbstractDialogSystem::~CAbstractDialogSystem()
{
    // FreeSurface runs again here even if the derived destructor already released the surface; it
    // only frees pointers it then sets to null.
    DestroyRegistries();
    // Only clears the global if it still points here, so a back end made later keeps it.
    if (g_pDialogSystem == this)
        g_pDialogSystem = nullptr;
}

// Deletes each entry as a T, then the vector, and nulls the caller's pointer. A second call, or a
// registry that was never made, therefore does nothing.
template <class T> static void DeleteEntries(CVector*& vector)
{
    if (!vector)
        return;
    for (int32_t i = 0; i < vector->GetCount(); ++i)
        delete vector->Get<T>(i);
    delete vector;
    vector = nullptr;
}

// Texts are copies made with StrDup (new[]).
static void FreeTexts(CVector*& vector)
{
    if (!vector)
        return;
    for (int32_t i = 0; i < vector->GetCount(); ++i)
        delete[] vector->Get<char>(i);
    delete vector;
    vector = nullptr;
}

void CAbstractDialogSystem::DestroyRegistries()
{
    // FreeSurface takes the lock, so a Present on the main thread never copies from freed pixels.
    FreeSurface();
    // The order matters: the sound output stops playing before the sounds it reads are deleted,
    // and items go before the root item that is their parent.
    DeleteEntries<CFnt>(m_fonts);
    DeleteEntries<CSprite>(m_images);
    DeleteEntries<CSprite>(m_icons);
    FreeTexts(m_popupGroups);
    DeleteEntries<CDialogItem>(m_popups);
    DeleteEntries<CDialogItem>(m_pages);
    FreeTexts(m_startupPopups);
    DestroyTemplates();
    m_soundStarter.reset();
    DeleteEntries<CSoundFile>(m_sounds);
    // Render handles go back through CPixelBuffer::Free, not delete; slots that were freed earlier
    // hold null.
    if (m_renderHandles)
    {
        for (int32_t i = 0; i < m_renderHandles->GetCount(); ++i)
            CPixelBuffer::Free(m_renderHandles->Get<CPixelBuffer>(i));
        delete m_renderHandles;
        m_renderHandles = nullptr;
    }
    if (m_sliderThumbs)
    {
        for (int32_t i = 0; i < m_sliderThumbs->GetCount(); ++i)
        {
            // A thumb entry may be null (the pack gave none); its data was allocated with new[].
            SliderThumb* thumb = m_sliderThumbs->Get<SliderThumb>(i);
            if (thumb)
                delete[] thumb->data;
            delete thumb;
        }
        delete m_sliderThumbs;
        m_sliderThumbs = nullptr;
    }
    delete[] m_startPageName;
    m_startPageName = nullptr;
    m_pageHistory.clear();
    delete[] m_sections;
    m_sections = nullptr;
    // The root goes last, after the pages and popups that are its children.
    delete m_rootItem;
    m_rootItem = nullptr;
    m_pendingRects.clear();
    ReleaseBlendTables();
    FreeImage_DeInitialise();
}

// ---- Init -------------------------------------------------------------------------------------

int32_t CAbstractDialogSystem::CentredOffset(int32_t outputSize, int32_t designSize)
{
    // The subtraction is done in 64 bits so extreme sizes cannot overflow. Example: output 1920
    // and design 1024 give 448. Output 1023 and design 1024 give -1/2, which truncates to 0. A
    // design larger than the output gives a negative offset.
    return static_cast<int32_t>((static_cast<int64_t>(outputSize) - designSize) / 2);
}

bool CAbstractDialogSystem::InitCommonBegin(SDL_Window* window, int32_t designWidth, int32_t designHeight,
                                            uint32_t version)
{
    // Cleared so that GetInitError reads empty after a successful Init.
    m_initError = "";
    if (!window)
    {
        SetInitError("The interface window could not be created!");
        return false;
    }
    if (designWidth <= 0 || designHeight <= 0)
    {
        SetInitError("The interface has no design size!");
        return false;
    }
    // The limit caps the surface at 8192 x 8192 x 4 bytes, which is 256 MB.
    if (designWidth > kMaxDesignSide || designHeight > kMaxDesignSide)
    {
        SetInitError("The interface's design size is too large!");
        return false;
    }
    m_window = window;
    // The window surface is updated a few small rectangles at a time; the platform's own
    // framebuffer copies just those, where the default GL-backed one may load a GL driver and
    // upload the whole window. The environment can still choose otherwise.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    g_fileVersion = version;
    g_screenDpiX = 96;
    g_screenDpiY = 96;
    // Called here, on the main thread and before any tick can flush, so that the present event
    // type is registered.
    PresentEventType();
    // On failure FreeSurface has already run inside CreateSurface, so no surface or dirty map is
    // left behind.
    if (!CreateSurface(designWidth, designHeight))
    {
        SetInitError("Not enough memory for the interface's surface!");
        return false;
    }
    return true;
}

void CAbstractDialogSystem::InitCommonEnd()
{
    // m_outputWidth and m_outputHeight must already be set by the back end's screen set-up.
    m_offsetX = CentredOffset(m_outputWidth, m_surface->width);
    m_offsetY = CentredOffset(m_outputHeight, m_surface->height);
    if (m_rootItem)
    {
        ItemRect rect;
        rect.width = m_surface->width;
        rect.height = m_surface->height;
        m_rootItem->SetRect(rect);
        m_rootItem->ResetLayout();
    }
    AddFontFromFile("arial.ttf", kDefaultFontId, kDefaultFontSize);
    // The first present paints the whole window, the black around a full-screen design area too.
    m_pendingAll = true;
}

bool CAbstractDialogSystem::CreateSurface(int32_t width, int32_t height)
{
    FreeSurface();
    // The size is computed in size_t; with both sides at most kMaxDesignSide it cannot overflow.
    // calloc makes every pixel start as all zero bytes.
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_surfacePixels = static_cast<uint8_t*>(calloc(bytes, 1));
    if (!m_surfacePixels)
        return false;
    m_surface = new CPixelBuffer();
    m_surface->width = width;
    m_surface->height = height;
    // Four bytes per pixel with no row padding.
    m_surface->stride = width * 4;
    m_surface->bitsPerPixel = 32;
    m_surface->pixels = m_surfacePixels;
    m_dirtyMap = new CDirtyMap(width, height);
    return true;
}

void CAbstractDialogSystem::FreeSurface()
{
    m_lock.Enter();
    delete m_dirtyMap;
    m_dirtyMap = nullptr;
    delete m_surface;
    m_surface = nullptr;
    free(m_surfacePixels);
    m_surfacePixels = nullptr;
    // Rectangles still waiting belong to the freed surface, so they are dropped.
    m_pendingRects.clear();
    m_pendingAll = false;
    m_lock.Leave();
}

// ---- Shared slots -----------------------------------------------------------------------------

void CAbstractDialogSystem::Flush()
{
    FlushDirtyCells();
}

void CAbstractDialogSystem::InvalidateAll()
{
    if (m_surface)
        Invalidate(0, 0, m_surface->width, m_surface->height);
}

void CAbstractDialogSystem::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (m_dirtyMap)
        m_dirtyMap->Invalidate(x, y, width, height);
}

void CAbstractDialogSystem::Update(uint32_t elapsedMs)
{
    // The lock is held across the timers, the page update and the dynamic-image update. In-use
    // marks are cleared before the page update, and the fetchers run after it.
    CCriticalSectionGuard guard(&m_lock);
    RunItemTimers(elapsedMs);
    CDynamicSprite::ClearInUse(m_images);
    CDialogItem* page = GetCurrentPage();
    if (page)
        page->Update(elapsedMs);
    UpdateDynamicImages();
}

void CAbstractDialogSystem::RunItemTimers(uint32_t elapsedMs)
{
    // Quiet mode: only the items noted as ticking every time are visited, until WakeItemTimers
    // clears the flag.
    if (m_itemTimersQuiet)
    {
        for (CDialogItem* item : m_everyTickTimers)
            item->OnTimer(elapsedMs);
        return;
    }
    // A whole pass first runs the timers of every page and then every popup, and only afterwards
    // rebuilds the every-tick list and decides on quiet mode.
    for (int32_t i = 0; i < m_pages->GetCount(); ++i)
        m_pages->Get<CDialogItem>(i)->OnTimer(elapsedMs);
    for (int32_t i = 0; i < m_popups->GetCount(); ++i)
        m_popups->Get<CDialogItem>(i)->OnTimer(elapsedMs);
    bool busy = false;
    m_everyTickTimers.clear();
    for (int32_t i = 0; i < m_pages->GetCount(); ++i)
        busy = NoteTimerWork(m_pages->Get<CDialogItem>(i)) || busy;
    for (int32_t i = 0; i < m_popups->GetCount(); ++i)
        busy = NoteTimerWork(m_popups->Get<CDialogItem>(i)) || busy;
    m_itemTimersQuiet = !busy;
}

bool CAbstractDialogSystem::NoteTimerWork(CDialogItem* entry)
{
    // Pages derive from popups. An entry of another kind has a timer of its own, whose work this
    // back end cannot see: it keeps every pass whole.
    const int32_t kind = entry->GetKind();
    if (kind != ItemKindPage && kind != ItemKindPopup)
        return true;
    // This cast is valid for pages too, because pages derive from popups.
    return static_cast<CDialogPopup*>(entry)->NoteTimerWork(m_everyTickTimers);
}

void CAbstractDialogSystem::DrawItemBitmap(CDialogItem* item, int32_t renderHandle, int32_t x, int32_t y,
                                           const DialogRect* clip)
{
    if (!item || !m_surface)
        return;
    // Example: an opacity of 128 with m_renderedOpacity 128 gives an alpha of 128 * 128 / 255 =
    // 64.
    int32_t opacity = std::clamp(item->GetOpacity(), 0, 255);
    int32_t alpha = opacity * item->m_renderedOpacity / 255;
    CPixelBuffer* block = g_pDialogSystem ? g_pDialogSystem->GetRenderHandle(renderHandle) : nullptr;
    if (!block)
        return;
    PixelRect pixelClip;
    // With no clip a null rectangle is passed, and the whole surface is the limit.
    if (clip)
        pixelClip = {clip->left, clip->top, clip->right, clip->bottom};
    BlitPixelBuffer(x, y, m_surface, clip ? &pixelClip : nullptr, block, static_cast<uint8_t>(alpha));
}

int32_t CAbstractDialogSystem::NewRenderHandle()
{
    // The new slot starts empty. The other handle functions treat handle n as slot n - 1 and
    // reject 0, negative values and anything past the count.
    return m_renderHandles->Add(nullptr);
}

void CAbstractDialogSystem::FreeRenderHandle(int32_t handle)
{
    if (handle <= 0 || handle > m_renderHandles->GetCount())
        return;
    CPixelBuffer::Free(m_renderHandles->Get<CPixelBuffer>(handle - 1));
    m_renderHandles->SetAt(handle - 1, nullptr);
}

CPixelBuffer* CAbstractDialogSystem::GetRenderHandle(int32_t handle)
{
    if (handle <= 0 || handle > m_renderHandles->GetCount())
        return nullptr;
    return m_renderHandles->Get<CPixelBuffer>(handle - 1);
}

void CAbstractDialogSystem::SetRenderHandle(int32_t handle, CPixelBuffer* block)
{
    // A null block is ignored, so this cannot empty a slot; FreeRenderHandle does that.
    if (!block || handle <= 0 || handle > m_renderHandles->GetCount())
        return;
    CPixelBuffer* old = m_renderHandles->Get<CPixelBuffer>(handle - 1);
    // Setting the block already in the slot must not free it.
    if (old == block)
        return;
    // The old block is freed, and the slot takes ownership of the new one.
    CPixelBuffer::Free(old);
    m_renderHandles->SetAt(handle - 1, block);
}

// ---- Running flag -----------------------------------------------------------------------------

bool CAbstractDialogSystem::IsRunning() const
{
    // The acquire here pairs with the release in RequestQuit, so the tick thread sees the quit
    // made on another thread.
    return m_running.load(std::memory_order_acquire) != 0;
}

void CAbstractDialogSystem::RequestQuit()
{
    m_running.store(0, std::memory_order_release);
}

// ---- Dynamic images ---------------------------------------------------------------------------

void CAbstractDialogSystem::UpdateDynamicImages()
{
    CDynamicSprite::UpdateFetchers(m_images);
}
