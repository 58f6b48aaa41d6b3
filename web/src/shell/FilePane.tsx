/** The left column: the open folder's Markdown files, with create, refresh and delete. */
import { FilePlus, FolderOpen, RefreshCw } from "lucide-react";
import { useCallback, useState } from "react";
import { baseName } from "../documents/paths";
import { useWorkspace } from "../documents/workspace-context";
import { formAtTop, hasUnsavedTab, unshownNote, type WorkspaceRoot } from "../documents/workspace-rules";
import "../styles/file-pane.css";
import { ConfirmDialog } from "./ConfirmDialog";
import { useEditor } from "./editor-context";
import { FileTree } from "./FileTree";
import { IconButton } from "./IconButton";
import { NewFileForm } from "./NewFileForm";

const iconProps = { size: 16, strokeWidth: 1.75, "aria-hidden": true } as const;

/** Confirmation texts for deleting a file, worded for unsaved edits when a dirty tab holds it. */
export function deleteMessage(name: string, unsaved: boolean): string {
  return unsaved
    ? `${name} has unsaved edits in an open tab. Deleting the file will lose those edits.`
    : `Delete ${name}? This removes the file from the folder.`;
}

/** The file pane. */
export function FilePane() {
  const workspace = useWorkspace();
  const { state } = useEditor();
  const { root, files, creating, selectedDirectory } = workspace;
  // The waiting deletion lives here, outside the store's question handling. It names the folder
  // it was asked in, so choosing another folder ends it rather than deleting a file there.
  const [waiting, setWaiting] = useState<{ relative: string; root: WorkspaceRoot } | null>(null);
  const pendingDelete = waiting !== null && waiting.root === root ? waiting.relative : null;
  const onDelete = useCallback((relative: string) => setWaiting(root ? { relative, root } : null), [root]);
  const topForm = formAtTop(creating, selectedDirectory, files);
  const unshown = unshownNote(workspace.unshownFiles);
  const { openFile, createFile } = workspace;
  // Stable handlers keep the memoised file rows from redrawing on every change of the pane.
  const onOpenFile = useCallback((relative: string) => void openFile(relative), [openFile]);
  const onCreate = useCallback((typed: string) => void createFile(typed), [createFile]);

  return (
    <aside className="file-pane" data-testid="file-pane">
      <header className="file-pane-header">
        <h2 title={root ? root.label : "Files"}>{root ? root.label : "Files"}</h2>
        {root ? (
          <div className="file-pane-actions">
            <IconButton label="New file" testId="new-file" onClick={workspace.startCreate}>
              <FilePlus {...iconProps} />
            </IconButton>
            <IconButton label="Refresh" testId="refresh-files" onClick={() => void workspace.refresh()}>
              <RefreshCw {...iconProps} />
            </IconButton>
            <IconButton label="Open folder" testId="change-folder" onClick={() => void workspace.openFolder()}>
              <FolderOpen {...iconProps} />
            </IconButton>
          </div>
        ) : null}
      </header>
      {root ? (
        <div className="file-tree" data-testid="file-tree" role="tree">
          {topForm ? (
            <NewFileForm depth={0} onCreate={onCreate} onCancel={workspace.cancelCreate} />
          ) : null}
          <FileTree
            nodes={files}
            depth={0}
            expanded={workspace.expanded}
            selectedDirectory={selectedDirectory}
            activeRelative={workspace.activeRelative}
            creating={creating}
            onActivateFolder={workspace.activateFolder}
            onOpenFile={onOpenFile}
            onDelete={onDelete}
            onCreate={onCreate}
            onCancelCreate={workspace.cancelCreate}
          />
          {files.length === 0 && !creating ? <p className="file-pane-note">This folder has no markdown files.</p> : null}
          {unshown !== null ? <p className="file-pane-note">{unshown}</p> : null}
        </div>
      ) : (
        <div className="file-pane-empty" data-testid="open-folder">
          <p>Open a folder to see the markdown files inside it.</p>
          <button
            type="button"
            className="button primary"
            data-testid="open-folder-button"
            onClick={() => void workspace.openFolder()}
          >
            Open folder
          </button>
        </div>
      )}
      {pendingDelete !== null ? (
        <ConfirmDialog
          title="Delete file?"
          message={deleteMessage(
            baseName(pendingDelete),
            root !== null && hasUnsavedTab(state.tabs, pendingDelete, root),
          )}
          confirmLabel="Delete"
          cancelLabel="Cancel"
          testId="confirm-delete"
          onConfirm={() => {
            setWaiting(null);
            void workspace.deleteFile(pendingDelete);
          }}
          onCancel={() => setWaiting(null)}
        />
      ) : null}
    </aside>
  );
}
