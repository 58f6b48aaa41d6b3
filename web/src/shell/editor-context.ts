/**
 * What `useEditor` gives every view: the store state, the active tab, the
 * resolved theme, the drag state and the document operations.
 */
import { createContext, useContext } from "react";
import type { OpenedDocument } from "../documents/document-io";
import type { DocumentTab, EditorState, TabMode } from "./store";
import type { ResolvedTheme } from "./theme";

/** The editor store and its operations, as the provider hands them to views. */
export interface EditorContext {
  state: EditorState;
  active: DocumentTab | null;
  resolvedTheme: ResolvedTheme;
  dropping: boolean;
  newTab(): void;
  open(): Promise<void>;
  openGuide(): void;
  save(): Promise<void>;
  saveAs(): Promise<void>;
  closeTab(id: string): void;
  openDocument(document: OpenedDocument): void;
  discardDocument(path: string | null, token: string | null): void;
  activate(id: string): void;
  cycleTab(direction: 1 | -1): void;
  updateMarkdown(id: string, markdown: string): void;
  adoptNormalized(id: string, markdown: string): void;
  toggleMode(): void;
  /** Shows one tab, active or not, in the given view. */
  setMode(id: string, mode: TabMode): void;
  cycleTheme(): void;
  acceptConfirm(): void;
  dismissConfirm(): void;
  notify(message: string): void;
}

/** The React context behind `useEditor`; null outside an `EditorProvider`. */
export const EditorContextValue = createContext<EditorContext | null>(null);

/** The editor context of the nearest `EditorProvider`; throws outside one. */
export function useEditor(): EditorContext {
  const context = useContext(EditorContextValue);
  if (!context) throw new Error("useEditor must be used inside EditorProvider");
  return context;
}
