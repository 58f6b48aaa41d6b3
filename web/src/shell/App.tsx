/** The root component: the editor store around the application layout. */
import { AppLayout } from "./AppLayout";
import { EditorProvider } from "./EditorProvider";

/** The whole front end. */
export function App() {
  return (
    <EditorProvider>
      <AppLayout />
    </EditorProvider>
  );
}
