/** The root component: the editor store, the folder workspace inside it, and the layout. */
import { WorkspaceProvider } from "../documents/WorkspaceProvider";
import { AppLayout } from "./AppLayout";
import { EditorProvider } from "./EditorProvider";

/** The whole front end. */
export function App() {
  return (
    <EditorProvider>
      <WorkspaceProvider>
        <AppLayout />
      </WorkspaceProvider>
    </EditorProvider>
  );
}
