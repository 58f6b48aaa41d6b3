/** What `useWorkspace` gives the file pane, the layout and the toolbar. */
import { createContext, useContext } from "react";
import type { FileTreeNode } from "./paths";
import type { WorkspaceRoot } from "./workspace-rules";

/** The open folder, its tree and the pane's operations. */
export interface WorkspaceContext {
  paneOpen: boolean;
  togglePane(): void;
  root: WorkspaceRoot | null;
  files: FileTreeNode[];
  /** Listed files whose names cannot be shown or reached from the page. */
  unshownFiles: number;
  expanded: ReadonlySet<string>;
  selectedDirectory: string;
  creating: boolean;
  activeRelative: string | null;
  openFolder(): Promise<void>;
  refresh(): Promise<void>;
  activateFolder(folder: string): void;
  openFile(relative: string): Promise<void>;
  startCreate(): void;
  cancelCreate(): void;
  createFile(typed: string): Promise<void>;
  deleteFile(relative: string): Promise<void>;
}

/** The React context behind `useWorkspace`; null outside a `WorkspaceProvider`. */
export const WorkspaceContextValue = createContext<WorkspaceContext | null>(null);

/** The workspace of the nearest `WorkspaceProvider`; throws outside one. */
export function useWorkspace(): WorkspaceContext {
  const context = useContext(WorkspaceContextValue);
  if (!context) throw new Error("useWorkspace must be used inside WorkspaceProvider");
  return context;
}
