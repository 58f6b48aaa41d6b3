/**
 * The folder workspace: the open folder, its tree, the expansion and
 * selection and the new-file form, nested directly inside the editor store
 * so opened and created files become tabs and deleted files lose theirs.
 */
import { startTransition, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { isDesktopShell } from "../platform/desktop";
import { useEditor } from "../shell/editor-context";
import { errorText, isUserCancel } from "./document-io";
import { buildFileTree, topLevelFolders, type FileTreeNode } from "./paths";
import { WorkspaceContextValue, type WorkspaceContext } from "./workspace-context";
import {
  adoptFolderFile,
  createFolderFile,
  deleteFolderFile,
  listFolder,
  openFolderFile,
  pickFolder,
  rootFromPath,
} from "./workspace-io";
import { loadWorkspace, storeWorkspace } from "./workspace-record";
import {
  creationFolder,
  isCurrentRoot,
  isTabOfFile,
  parentFolder,
  showablePaths,
  tabRelativePath,
  type WorkspaceRoot,
} from "./workspace-rules";

interface StartState {
  paneOpen: boolean;
  expanded: Set<string>;
  root: WorkspaceRoot | null;
}

function startState(): StartState {
  const stored = loadWorkspace();
  // A browser folder's handle is gone after a reload, so only a desktop folder comes back.
  const root = isDesktopShell() && stored.rootPath ? rootFromPath(stored.rootPath) : null;
  return { paneOpen: stored.paneOpen, expanded: new Set(stored.expanded), root };
}

/** Provides `useWorkspace` to everything inside it. */
export function WorkspaceProvider({ children }: { children?: ReactNode }) {
  const editor = useEditor();
  const [start] = useState(startState);
  const [paneOpen, setPaneOpen] = useState(start.paneOpen);
  const [root, setRoot] = useState<WorkspaceRoot | null>(start.root);
  const [files, setFiles] = useState<FileTreeNode[]>([]);
  const [unshownFiles, setUnshownFiles] = useState(0);
  const [expanded, setExpanded] = useState<Set<string>>(start.expanded);
  const [selectedDirectory, setSelectedDirectory] = useState("");
  const [creating, setCreating] = useState(false);

  const rootRef = useRef(root);
  rootRef.current = root;
  const editorRef = useRef(editor);
  editorRef.current = editor;
  const selectedRef = useRef(selectedDirectory);
  selectedRef.current = selectedDirectory;
  const filesRef = useRef(files);
  filesRef.current = files;
  const restoredExpansionPending = useRef(start.root !== null);

  const applyListing = useCallback((paths: string[], keepExpansion: boolean) => {
    const { shown, unshown } = showablePaths(paths);
    const tree = buildFileTree(shown);
    setFiles(tree);
    setUnshownFiles(unshown);
    if (!keepExpansion) setExpanded(new Set(topLevelFolders(tree)));
  }, []);

  useEffect(() => {
    if (!root) return;
    const keepExpansion = restoredExpansionPending.current;
    restoredExpansionPending.current = false;
    let cancelled = false;
    listFolder(root).then(
      (paths) => {
        if (!cancelled) applyListing(paths, keepExpansion);
      },
      (failure) => {
        if (cancelled) return;
        // The folder is forgotten: the next record write stores no folder.
        setRoot(null);
        setFiles([]);
        setUnshownFiles(0);
        editorRef.current.notify(errorText(failure));
      },
    );
    return () => {
      cancelled = true;
    };
  }, [root, applyListing]);

  useEffect(() => {
    if (isDesktopShell()) {
      storeWorkspace({ rootPath: root?.rootPath ?? null, paneOpen, expanded: [...expanded] });
      return;
    }
    const stored = loadWorkspace();
    storeWorkspace({
      rootPath: stored.rootPath,
      paneOpen,
      expanded: stored.rootPath ? stored.expanded : [...expanded],
    });
  }, [root, paneOpen, expanded]);

  const relist = useCallback(
    async (target: WorkspaceRoot) => {
      const paths = await listFolder(target);
      if (isCurrentRoot(target, rootRef.current)) applyListing(paths, true);
    },
    [applyListing],
  );

  const operations = useMemo(() => {
    const notify = (failure: unknown) => editorRef.current.notify(errorText(failure));
    return {
      togglePane: () => setPaneOpen((open) => !open),
      openFolder: async () => {
        let picked: WorkspaceRoot | null;
        try {
          picked = await pickFolder();
        } catch (failure) {
          if (!isUserCancel(failure)) notify(failure);
          return;
        }
        if (!picked) return;
        restoredExpansionPending.current = false;
        setSelectedDirectory("");
        setCreating(false);
        setPaneOpen(true);
        setRoot(picked);
      },
      refresh: async () => {
        const current = rootRef.current;
        if (!current) return;
        try {
          await relist(current);
        } catch (failure) {
          notify(failure);
        }
      },
      activateFolder: (folder: string) => {
        setSelectedDirectory(folder);
        // Drawing a folder of hundreds of files yields to input and painting instead of blocking a frame.
        startTransition(() =>
          setExpanded((previous) => {
            const next = new Set(previous);
            if (next.has(folder)) next.delete(folder);
            else next.add(folder);
            return next;
          }),
        );
      },
      openFile: async (relative: string) => {
        const current = rootRef.current;
        if (!current) return;
        setSelectedDirectory(parentFolder(relative));
        try {
          const { state, activate, openDocument } = editorRef.current;
          let open = state.tabs.find((tab) => isTabOfFile(tab, relative, current));
          for (const tab of open || current.rootPath ? [] : state.tabs.filter((candidate) => candidate.path === relative)) {
            if (await adoptFolderFile(current, relative, tab.token)) {
              open = tab;
              break;
            }
          }
          if (open) {
            activate(open.id);
            return;
          }
          openDocument(await openFolderFile(current, relative));
        } catch (failure) {
          notify(failure);
        }
      },
      startCreate: () => {
        if (!rootRef.current) return;
        const folder = selectedRef.current;
        if (folder !== "") setExpanded((previous) => (previous.has(folder) ? previous : new Set(previous).add(folder)));
        setCreating(true);
      },
      cancelCreate: () => setCreating(false),
      createFile: async (typed: string) => {
        const current = rootRef.current;
        if (!current) return;
        let document;
        try {
          document = await createFolderFile(current, creationFolder(selectedRef.current, filesRef.current), typed);
        } catch (failure) {
          notify(failure);
          return;
        }
        setCreating(false);
        editorRef.current.openDocument(document);
        try {
          await relist(current);
        } catch (failure) {
          notify(failure);
        }
      },
      deleteFile: async (relative: string) => {
        const current = rootRef.current;
        if (!current) return;
        try {
          await deleteFolderFile(current, relative);
          // The pane asked already, so unsaved edits go without a second question.
          const { state, discardDocument } = editorRef.current;
          for (const tab of state.tabs.filter((candidate) => isTabOfFile(candidate, relative, current))) {
            discardDocument(tab.token === null ? tab.path : null, tab.token);
          }
          await relist(current);
        } catch (failure) {
          notify(failure);
        }
      },
    };
  }, [relist]);

  const active = editor.active;
  const activeRelative = active && root ? tabRelativePath(active, root) : null;

  // A browser tab of this folder's file opened some other way is marked once that is known.
  const [, setAdopted] = useState(0);
  const activePath = active?.path ?? null;
  const activeToken = active?.token ?? null;
  useEffect(() => {
    if (!root || root.rootPath || activePath === null || activeToken === null) return;
    let cancelled = false;
    void adoptFolderFile(root, activePath, activeToken).then((same) => {
      if (same && !cancelled) setAdopted((count) => count + 1);
    });
    return () => {
      cancelled = true;
    };
  }, [root, activePath, activeToken]);

  const value = useMemo<WorkspaceContext>(
    () => ({ ...operations, paneOpen, root, files, unshownFiles, expanded, selectedDirectory, creating, activeRelative }),
    [operations, paneOpen, root, files, unshownFiles, expanded, selectedDirectory, creating, activeRelative],
  );
  return <WorkspaceContextValue.Provider value={value}>{children}</WorkspaceContextValue.Provider>;
}
