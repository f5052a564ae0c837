// Navigation: which page is current (the page history) and which popups are shown on which page,
// by name and by group, and the dynamic-image requests of the panel link.
#include <cstring>
#include <memory>

#include "common/Vector.h"
#include "devices/controllers/http/HTTPDynamicImage.h"
#include "interface/AbstractDialogSystem.h"
#include "interface/DialogPage.h"
#include "interface/DialogPopup.h"
#include "render/DynamicSprite.h"

namespace
{
// Tells each direct child of the page whether the page has just been shown or hidden. A null page,
// such as a number that is not a page, does nothing.
void NotifyChildren(CDialogPage* page, bool shown)
{
    if (!page)
        return;
    for (int32_t i = 0; i < page->GetChildCount(); i++)
    {
        CDialogItem* child = page->GetChild(i);
        if (shown)
            child->OnPageShow();
        else
            child->OnPageHide();
    }
}

// A dynamic image that an "add" request creates: it carries the requested name, so that a later
// request with the same name finds it instead of adding another.
class CNamedDynamicSprite : public CDynamicSprite
{
public:
    explicit CNamedDynamicSprite(const char* name) : CDynamicSprite(std::make_unique<CHTTPDynamicImage>())
    {
        SetName(name);
    }
};

// Linear search that matches only dynamic images whose name equals the requested one, and the
// first match wins. A static image with the same name is never returned, and a null or empty name
// matches nothing.
CSprite* FindDynamicImage(const CVector* images, const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (int32_t i = 0; i < images->GetCount(); i++)
    {
        CSprite* image = images->Get<CSprite>(i);
        if (image && image->GetKind() == CSprite::KindDynamic && image->GetName() &&
            std::strcmp(image->GetName(), name) == 0)
            return image;
    }
    return nullptr;
}
} // namespace

// An item of any other kind gives null rather than a wrong cast. Callers rely on this null to skip
// numbers that name no page.
CDialogPage* CAbstractDialogSystem::GetPageObject(int32_t number) const
{
    CDialogItem* item = GetPage(number);
    return item && item->GetKind() == ItemKindPage ? static_cast<CDialogPage*>(item) : nullptr;
}

CDialogPopup* CAbstractDialogSystem::GetPopupObject(int32_t number) const
{
    CDialogItem* item = GetPopup(number);
    return item && item->GetKind() == ItemKindPopup ? static_cast<CDialogPopup*>(item) : nullptr;
}

// ---- Pages --------------------------------------------------------------------------------------

void CAbstractDialogSystem::ShowPage(const char* name)
{
    // Moves one entry forward in the history and overwrites that entry, leaving any later entries
    // in the vector. For example, with history [3,5,7] and index 1, showing page 9 gives index 2
    // and history [3,5,9]. After FinishLoading sets the index to -1, the increment gives 0, so the
    // start page replaces the Loading page's entry. An unknown name leaves the history alone but
    // still repaints and refocuses.
    int32_t number = FindPageByName(name);
    if (number != 0)
    {
        // Looked up before the history entry is written, so the page that was current is the one
        // told it is hidden.
        CDialogPage* old = GetPageObject(GetCurrentPageNumber());
        m_historyIndex++;
        if (m_historyIndex < 0)
            m_historyIndex = 0;
        if (static_cast<int32_t>(m_pageHistory.size()) <= m_historyIndex)
            m_pageHistory.resize(static_cast<size_t>(m_historyIndex) + 1, 0);
        m_pageHistory[static_cast<size_t>(m_historyIndex)] = number;
        // The old page hears of its hiding before the new page hears of its showing. Showing the
        // current page again therefore gives its children a hide and then a show.
        NotifyChildren(old, false);
        CDialogPage* page = GetPageObject(number);
        if (page)
        {
            page->Invalidate();
            NotifyChildren(page, true);
        }
    }
    InvalidateAll();
    FocusCurrentPage();
}

// Steps back one entry only while there is an earlier one. Later entries stay in the vector and
// are overwritten by the next ShowPage.
void CAbstractDialogSystem::GoBack()
{
    if (m_historyIndex > 0 && m_historyIndex < static_cast<int32_t>(m_pageHistory.size()))
    {
        CDialogPage* old = GetPageObject(GetCurrentPageNumber());
        m_historyIndex--;
        CDialogPage* page = GetPageObject(m_pageHistory[static_cast<size_t>(m_historyIndex)]);
        NotifyChildren(old, false);
        NotifyChildren(page, true);
        InvalidateAll();
    }
    FocusCurrentPage();
}

// ---- Popups by name -----------------------------------------------------------------------------

template <class Change>
void CAbstractDialogSystem::ChangePopupOnPage(const char* popupName, const char* pageName, Change change)
{
    // An unknown popup returns at once, without repaint or focus. A null or empty page name means
    // the current page.
    int32_t number = FindPopupByName(popupName);
    if (number == 0)
        return;
    int32_t pageNumber = pageName && *pageName ? FindPageByName(pageName) : GetCurrentPageNumber();
    if (pageNumber != 0)
    {
        CDialogPage* page = GetPageObject(pageNumber);
        CDialogPopup* popup = GetPopupObject(number);
        if (page && popup)
            change(pageNumber, page, number, popup);
        // Repaints even when the page or popup number gives no object of the expected kind.
        InvalidateAll();
    }
    FocusCurrentPage();
}

void CAbstractDialogSystem::ShowPopup(const char* popupName, const char* pageName)
{
    ChangePopupOnPage(popupName, pageName,
                      [this](int32_t pageNumber, CDialogPage* page, int32_t number, CDialogPopup* popup)
                      {
                          // A popup already shown on the page is not shown twice: its effects
                          // restart and it is raised instead.
                          if (page->HasPopup(number))
                          {
                              popup->RestartShowEffects(pageNumber);
                              RaisePopupOnPage(pageNumber, number);
                          }
                          else
                          {
                              // Other shown members of the popup's group are hidden first, so
                              // showing one member replaces the group's shown member on that page.
                              HideGroupOnPage(pageNumber, popup->GetGroup());
                              popup->ShowOnPage(pageNumber);
                          }
                      });
}

void CAbstractDialogSystem::HidePopup(const char* popupName, const char* pageName)
{
    ChangePopupOnPage(popupName, pageName,
                      [this](int32_t pageNumber, CDialogPage*, int32_t, CDialogPopup* popup)
                      {
                          // Hiding one member of a group hides whichever members are shown.
                          if (popup->GetGroup() != 0)
                              HideGroupOnPage(pageNumber, popup->GetGroup());
                          else
                              popup->HideOnPage(pageNumber);
                      });
}

void CAbstractDialogSystem::TogglePopup(const char* popupName, const char* pageName)
{
    ChangePopupOnPage(popupName, pageName,
                      [this](int32_t pageNumber, CDialogPage* page, int32_t number, CDialogPopup* popup)
                      {
                          // Read before the group hide, because that hide also hides this popup
                          // when it belongs to a group, and reading afterwards would always show
                          // it again.
                          bool shown = page->HasPopup(number);
                          HideGroupOnPage(pageNumber, popup->GetGroup());
                          if (shown)
                              popup->HideOnPage(pageNumber);
                          else
                              popup->ShowOnPage(pageNumber);
                      });
}

void CAbstractDialogSystem::HidePopupOnAllPages(const char* popupName)
{
    // On every page, page numbers 1 to the count, the popup's whole group is hidden as well as the
    // popup itself. An ungrouped popup skips the group step, since group 0 is ignored.
    int32_t number = FindPopupByName(popupName);
    CDialogPopup* popup = GetPopupObject(number);
    if (!popup)
        return;
    for (int32_t i = 1; i <= m_pages->GetCount(); i++)
    {
        HideGroupOnPage(i, popup->GetGroup());
        popup->HideOnPage(i);
    }
    InvalidateAll();
    FocusCurrentPage();
}

void CAbstractDialogSystem::HideAllPopupsOnPage(const char* pageName)
{
    int32_t pageNumber = pageName && *pageName ? FindPageByName(pageName) : GetCurrentPageNumber();
    if (pageNumber == 0)
        return;
    CDialogPage* page = GetPageObject(pageNumber);
    if (page)
    {
        // From the top down; a hide without an effect shortens the list under the walk.
        for (int32_t i = page->GetShownCount() - 1; i >= 0; i--)
        {
            CDialogPopup* popup = GetPopupObject(page->GetShownAt(i));
            if (popup)
                popup->HideOnPage(pageNumber);
        }
        InvalidateAll();
    }
    FocusCurrentPage();
}

void CAbstractDialogSystem::HideAllPopups()
{
    // Works top down on each page for the same reason as HideAllPopupsOnPage.
    for (int32_t pageNumber = 1; pageNumber <= m_pages->GetCount(); pageNumber++)
    {
        CDialogPage* page = GetPageObject(pageNumber);
        if (!page)
            continue;
        for (int32_t i = page->GetShownCount() - 1; i >= 0; i--)
        {
            CDialogPopup* popup = GetPopupObject(page->GetShownAt(i));
            if (popup)
                popup->HideOnPage(pageNumber);
        }
        InvalidateAll();
    }
}

void CAbstractDialogSystem::HidePopupGroup(const char* groupName)
{
    // A group name that FindPopupGroup does not find gives 0, which HideGroupOnPage ignores.
    HideGroupOnPage(GetCurrentPageNumber(), FindPopupGroup(groupName));
    InvalidateAll();
}

// ---- Popups by number ---------------------------------------------------------------------------

void CAbstractDialogSystem::HideGroupOnPage(int32_t pageNumber, int32_t groupNumber)
{
    // Group 0 stands for no group, as InternPopupGroup gives it for an empty name, so ungrouped
    // popups are never hidden as a set.
    if (pageNumber == 0 || groupNumber == 0)
        return;
    CDialogPage* page = GetPageObject(pageNumber);
    if (!page)
        return;
    for (int32_t i = page->GetShownCount() - 1; i >= 0; i--)
    {
        CDialogPopup* popup = GetPopupObject(page->GetShownAt(i));
        if (popup && popup->GetGroup() == groupNumber)
            popup->HideOnPage(pageNumber);
    }
}

void CAbstractDialogSystem::RaisePopupOnPage(int32_t pageNumber, int32_t popupNumber)
{
    // Popup number 0, the result of a failed lookup, and numbers that name no page are both
    // ignored.
    CDialogPage* page = popupNumber != 0 ? GetPageObject(pageNumber) : nullptr;
    if (page)
        page->AddPopup(popupNumber);
}

void CAbstractDialogSystem::RemovePopupFromPage(int32_t pageNumber, int32_t popupNumber)
{
    CDialogPage* page = popupNumber != 0 ? GetPageObject(pageNumber) : nullptr;
    if (page)
        page->RemovePopup(popupNumber);
}

// ---- Dynamic images -----------------------------------------------------------------------------

void CAbstractDialogSystem::AddDynamicImage(const char* name, const CDynamicSpriteData* data)
{
    // A name that exists names the image to change: repeated requests for one camera must not
    // grow the registry without bound. An empty name is found by no lookup, so it would add an
    // image and a fetcher at every request: it is ignored.
    if (!name || !*name)
        return;
    // Only an existing dynamic image of that name is reused. A static image with the same name
    // does not count.
    CSprite* image = FindDynamicImage(m_images, name);
    if (!image)
    {
        image = new CNamedDynamicSprite(name);
        // Add returns the registry's new count, so the image's id is its 1-based position. For
        // example, a fifth image gets id 5. The id is set only when the image is created.
        int32_t count = m_images->Add(image);
        image->SetId(static_cast<uint32_t>(count));
    }
    // Applied both to a new image and to one found by name, so a repeated add works as a change.
    image->ApplyChanges(data);
}

void CAbstractDialogSystem::ChangeDynamicImage(const char* name, const CDynamicSpriteData* data)
{
    // Unlike AddDynamicImage, an unknown name creates nothing; the request is dropped.
    CSprite* image = FindDynamicImage(m_images, name);
    if (image)
        image->ApplyChanges(data);
}

void CAbstractDialogSystem::RefreshDynamicImage(const char* name, uint32_t periodMs)
{
    // An unknown or empty name is ignored.
    CSprite* image = FindDynamicImage(m_images, name);
    if (image)
        image->SetRefreshPeriod(periodMs);
}

void CAbstractDialogSystem::RefreshAllDynamicImages()
{
    // Every dynamic image gets a 1 ms refresh period; static images are left as they are.
    for (int32_t i = 0; i < m_images->GetCount(); i++)
    {
        CSprite* image = m_images->Get<CSprite>(i);
        if (image && image->GetKind() == CSprite::KindDynamic)
            image->SetRefreshPeriod(1);
    }
}
