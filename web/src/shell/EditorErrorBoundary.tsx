/** Keeps a failing editor from taking the whole page down. */
import { Component, type ErrorInfo, type ReactNode } from "react";

/** The content to guard and the key whose change clears a shown failure. */
export interface EditorErrorBoundaryProps {
  resetKey: string;
  children?: ReactNode;
}

interface BoundaryState {
  failure: unknown;
  failed: boolean;
  resetKey: string;
}

const fixedSentence = "The editor hit a problem.";

function failureText(failure: unknown): string {
  const raw = typeof failure === "object" && failure !== null ? (failure as { message?: unknown }).message : undefined;
  const message = typeof raw === "string" ? raw : "";
  return `${fixedSentence} Switch to markdown and back to try again. ${message || fixedSentence}`;
}

/** Shows a short failure note in place of an editor that failed to render. */
export class EditorErrorBoundary extends Component<EditorErrorBoundaryProps, BoundaryState> {
  state: BoundaryState = { failure: null, failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(failure: unknown): Partial<BoundaryState> {
    return { failure, failed: true };
  }

  static getDerivedStateFromProps(props: EditorErrorBoundaryProps, state: BoundaryState): Partial<BoundaryState> | null {
    if (props.resetKey === state.resetKey) return null;
    return { failure: null, failed: false, resetKey: props.resetKey };
  }

  componentDidCatch(failure: unknown, info: ErrorInfo): void {
    console.error(failure, info.componentStack);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="editor-frame">
        <p className="editor-error">{failureText(this.state.failure)}</p>
      </div>
    );
  }
}
