// The editing commands of a part's command list.
#include "tool/editor/child_view.h"

#include "tool/editor/splitter_frame.h"

// Without a frame nothing happens; otherwise the frame's Modified flag is set and its title is
// refreshed with kTitleNone.
void CChildView::MarkModified() {
    if (!frame_) return;
    frame_->Modified = 1;
    SetPartFrameTitle(frame_, kTitleNone);
}

void CChildView::OnCutLines() {}
void CChildView::OnCopyLines() {}
void CChildView::OnPasteBefore() {}
void CChildView::OnPasteAfter() {}
void CChildView::OnDeleteLines() {}
void CChildView::OnInsertBefore() {}
void CChildView::OnInsertAfter() {}
void CChildView::OnModifyCommand() {}
void CChildView::OnIncreaseIndent() {}
void CChildView::OnDecreaseIndent() {}
void CChildView::OnExportText() {}
void CChildView::OnLineDoubleClick() {}
